#include "render/render.hpp"
#include "sdl_spy.hpp"
#include "shell_fixture.hpp"
#include "sound/sound.hpp"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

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

// Return on the title screen changes the mode in the middle of the pass: the
// new surface gets the whole frame, the world drawn before the change as
// well as the title drawn after it, every screen pixel showing the frame's
// pixel under its middle. Return again brings the window back, drawn as
// before.
TEST_F(Presenting, AFullScreenToggleInsideThePassFlipsTheWholeFrameScaled) {
    // The world as the pass draws it before it takes the key.
    std::vector<std::uint32_t> world(640 * 480);
    std::uint32_t* const screen = framePixels;
    framePixels = world.data();
    seedRandom(7);
    drawWorldView();
    framePixels = screen;
    seedRandom(7);
    press(SDLK_RETURN);
    presentFrame();
    const SDL_Surface* flipped = sdlSpy().flipped;
    ASSERT_EQ(flipped, SDL_GetVideoSurface());
    ASSERT_EQ(flipped->w, desktopWidth);
    ASSERT_EQ(flipped->h, desktopHeight);
    const PictureBox box = fullScreenBox(flipped->w, flipped->h);
    const std::vector<std::uint32_t>& shown = sdlSpy().flippedPixels;
    int wrong = 0;
    for (int y = 0; y < flipped->h; ++y) {
        for (int x = 0; x < flipped->w; ++x) {
            const int fx = (2 * (x - box.x) + 1) * 640 / (2 * box.width);
            const int fy = (2 * (y - box.y) + 1) * 480 / (2 * box.height);
            const bool inBox =
                x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
            const std::uint32_t expected = inBox ? framePixels[at(fx, fy)] : 0;
            wrong += shown[static_cast<std::size_t>(y * flipped->w + x)] != expected;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(framePixels[at(26, 46)], 0xFFFFFFu) << "the title";
    EXPECT_GT(std::inner_product(world.begin(), world.end(), framePixels, 0, std::plus<>(),
                                 std::equal_to<>()),
              640 * 480 * 3 / 4)
        << "the world drawn before the change is lost";

    press(SDLK_RETURN);
    presentFrame();
    EXPECT_EQ(sdlSpy().flipped, SDL_GetVideoSurface());
    ASSERT_EQ(sdlSpy().flippedPixels.size(), std::size_t{640 * 480});
    EXPECT_EQ(sdlSpy().flippedPixels[at(26, 46)], 0xFFFFFFu);
}

// A full-screen mode that SDL refuses leaves the game in its window, the
// frame of the pass whole there; with no window either, it can only end,
// saying why on one line.
TEST_F(Presenting, AFullScreenModeRefusedLeavesTheGameInItsWindow) {
    struct Case {
        const char* what;
        bool windowToo;
        std::int32_t state;
    };
    const Case cases[] = {
        {"full screen refused", false, Title},
        {"full screen and the window refused", true, Quit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gameState = Title;
        sdlSpy().refuseFullScreen = true;
        sdlSpy().refuseWindow = c.windowToo;
        press(SDLK_RETURN);
        const int flips = sdlSpy().flips;
        ::testing::internal::CaptureStderr();
        presentFrame();
        const std::string said = ::testing::internal::GetCapturedStderr();
        sdlSpy().refuseFullScreen = false;
        sdlSpy().refuseWindow = false;
        EXPECT_EQ(videoFlags, 0u);
        EXPECT_EQ(gameState, c.state);
        if (c.windowToo) {
            EXPECT_EQ(screenSurface, nullptr);
            EXPECT_EQ(sdlSpy().flips, flips) << "flipped a surface that is gone";
            EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
            continue;
        }
        EXPECT_EQ(said, "");
        ASSERT_EQ(sdlSpy().flips, flips + 1);
        EXPECT_EQ(sdlSpy().flipped, SDL_GetVideoSurface());
        ASSERT_EQ(sdlSpy().flippedPixels.size(), std::size_t{640 * 480});
        EXPECT_EQ(sdlSpy().flippedPixels[at(26, 46)], 0xFFFFFFu);
    }
}

TEST_F(Presenting, TheSoundIsAskedForAsTheSynthesiserMakesIt) {
    EXPECT_GE(sdlSpy().audioOpens, 1);
    const SDL_AudioSpec& asked = sdlSpy().askedFor;
    EXPECT_EQ(asked.freq, 44100);
    EXPECT_EQ(asked.format, AUDIO_S16SYS);
    EXPECT_EQ(asked.channels, 1);
    EXPECT_EQ(asked.samples, 2 * synthesisSamples)
        << "too short a buffer runs dry on a busy machine, too long a one delays every effect";
    EXPECT_EQ(asked.callback, &fillAudioBuffer);
    EXPECT_EQ(asked.userdata, nullptr);
    EXPECT_FALSE(sdlSpy().obtainedAskedFor) << "SDL must convert to the synthesiser's format";
}

// Through libpulse SDL asks for a queue of one device buffer in all, which a
// late wake-up of the audio thread on a busy machine empties.
TEST_F(Presenting, TheSoundServerIsAskedForAQueueLongerThanTheDevicesBuffer) {
    const char* ms = std::getenv("PULSE_LATENCY_MSEC");
    ASSERT_NE(ms, nullptr);
    EXPECT_GT(std::atoi(ms) * sampleRate, 1000 * sdlSpy().askedFor.samples) << ms << " ms";
}

// The device's buffer holds the very sound that consecutive pieces of the
// synthesiser make, so the replays, the digests and every recording of the
// sound stay as they were; each piece takes the shared values afresh, which
// is where a start stored while a buffer is filled comes in.
TEST(AudioBuffer, IsFilledWithConsecutivePiecesOfTheSynthesiser) {
    struct Case {
        const char* what;
        int samples;
        std::int32_t clock;
        std::int32_t rumble;
    };
    const Case cases[] = {
        {"the game's buffer, music alone", 2 * synthesisSamples, 0, 0},
        {"the game's buffer, an effect ending inside it", 2 * synthesisSamples, 77777,
         synthesisSamples + 100},
        {"a buffer that ends in part of a piece", 2 * synthesisSamples + 100, -300, 60000},
    };
    generateNoiseTable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bytes = static_cast<std::size_t>(2 * c.samples);
        std::vector<std::uint8_t> expected(bytes), filled(bytes, 0xAA);
        sampleClock = c.clock;
        rumbleEnvelope = c.rumble;
        for (std::size_t done = 0; done < bytes; done += 2 * synthesisSamples) {
            const auto piece = std::min<std::size_t>(2 * synthesisSamples, bytes - done);
            synthesise(nullptr, expected.data() + done, static_cast<int>(piece));
        }
        const std::int32_t clockAfter = sampleClock;
        const std::int32_t rumbleAfter = rumbleEnvelope;
        sampleClock = c.clock;
        rumbleEnvelope = c.rumble;
        fillAudioBuffer(nullptr, filled.data(), static_cast<int>(bytes));
        EXPECT_EQ(filled, expected);
        EXPECT_EQ(sampleClock, clockAfter);
        EXPECT_EQ(rumbleEnvelope, rumbleAfter);
    }
    rumbleEnvelope = 0;
}

} // namespace
} // namespace zorv::testing
