#include "sdl_spy.hpp"
#include "shell_fixture.hpp"
#include "sound/sound.hpp"

namespace zorv::testing {
namespace {

using Presenting = StartedGame;

constexpr int at(int x, int y) { return y * 640 + x; }

// The frame is drawn into the very surface that goes to SDL_Flip, and is
// whole by then: the title's first glyph on the title screen, the HUD's bar
// and score in play.
TEST_F(Presenting, EachPassHandsTheFrameItDrewToSdlFlip) {
    struct Case {
        const char* what;
        std::int32_t state;
        int pixel;
        std::uint32_t colour;
    };
    const Case cases[] = {
        {"the title's first glyph", Title, at(26, 46), 0xFFFFFF},
        {"the HUD's bar", Playing, at(300, 20), 0x000000},
        {"the score's first digit", Playing, at(6, 7), 0xFFFFCC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gameState = c.state;
        const int flips = sdlSpy().flips;
        presentFrame();
        EXPECT_EQ(sdlSpy().flips, flips + 1);
        ASSERT_NE(screenSurface, nullptr);
        EXPECT_EQ(sdlSpy().flipped, screenSurface);
        EXPECT_EQ(sdlSpy().flipped, SDL_GetVideoSurface());
        ASSERT_EQ(sdlSpy().flippedPixels.size(), std::size_t{640 * 480});
        EXPECT_EQ(sdlSpy().flippedPixels[static_cast<std::size_t>(c.pixel)], c.colour);
    }
}

TEST_F(Presenting, AFullScreenToggleInsideThePassFlipsTheNewSurface) {
    press(SDLK_RETURN);
    const int flips = sdlSpy().flips;
    presentFrame();
    EXPECT_EQ(sdlSpy().flips, flips + 1);
    EXPECT_EQ(sdlSpy().flipped, SDL_GetVideoSurface());
    ASSERT_EQ(sdlSpy().flippedPixels.size(), std::size_t{640 * 480});
    EXPECT_EQ(sdlSpy().flippedPixels[at(26, 46)], 0xFFFFFFu);
}

TEST_F(Presenting, TheSoundIsAskedForAsTheSynthesiserMakesIt) {
    EXPECT_GE(sdlSpy().audioOpens, 1);
    const SDL_AudioSpec& asked = sdlSpy().askedFor;
    EXPECT_EQ(asked.freq, 44100);
    EXPECT_EQ(asked.format, AUDIO_S16SYS);
    EXPECT_EQ(asked.channels, 1);
    EXPECT_EQ(asked.samples, 512);
    EXPECT_EQ(asked.callback, &synthesise);
    EXPECT_EQ(asked.userdata, nullptr);
    EXPECT_FALSE(sdlSpy().obtainedAskedFor) << "SDL must convert to the synthesiser's format";
}

} // namespace
} // namespace zorv::testing
