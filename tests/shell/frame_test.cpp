#include "render/render.hpp"
#include "shell_fixture.hpp"

#include <array>
#include <cstring>
#include <vector>

namespace zorv::testing {
namespace {

class Frame : public StartedGame {
  protected:
    void SetUp() override {
        StartedGame::SetUp();
        framePixels = frame.data();
    }

    // The same frame twice but for one value: the random flicker of sprites
    // is made to repeat, so the two differ only where that value shows.
    std::vector<int> pixelsChangedBy(void (*change)()) {
        const std::int32_t ticks = tickCount;
        seedRandom(7);
        drawFrame();
        const std::array<std::uint32_t, screenPixels> before = frame;
        tickCount = ticks;
        change();
        seedRandom(7);
        drawFrame();
        std::vector<int> changed;
        for (int i = 0; i < screenPixels; ++i)
            if (frame[static_cast<std::size_t>(i)] != before[static_cast<std::size_t>(i)])
                changed.push_back(i);
        return changed;
    }

    static inline std::array<std::uint32_t, screenPixels> frame{};
};

struct DriftCase {
    std::int32_t tick;
    std::int32_t x;
    std::int32_t y;
};

TEST_F(Frame, TitleDriftTruncatesTowardZero) {
    constexpr std::array<DriftCase, 4> cases{{
        {0, 0, 1024},
        {123, 965, 221},
        {400, -774, -314},
        {1000, -557, 4},
    }};
    for (const DriftCase& c : cases) {
        tickCount = c.tick;
        drawFrame();
        EXPECT_EQ(cameraTargetX, c.x) << "tick " << c.tick;
        EXPECT_EQ(cameraTargetY, c.y) << "tick " << c.tick;
    }
}

TEST_F(Frame, AKeyOnTheTitleStartsTheGameInsideTheTitlePass) {
    tickCount = 123;
    markWorlds();
    worlds[0][100] = ExplosionStart; // gone by the new game, so marks nothing
    press(SDLK_a);
    drawFrame();
    EXPECT_EQ(gameState, Playing);
    EXPECT_TRUE(newGameRan());
    EXPECT_EQ(tickCount, 0);
    // The pass goes on: the drift of tick 0 replaces the new game's targets.
    EXPECT_EQ(cameraTargetX, 0);
    EXPECT_EQ(cameraTargetY, 1024);
}

TEST_F(Frame, TheTitleStillDrawsInThePassThatQuits) {
    press(SDLK_ESCAPE);
    drawFrame();
    EXPECT_EQ(gameState, Quit);
    // The coloured copy of the title's first glyph starts up and left of it.
    EXPECT_EQ(frame[46 * 640 + 26], 0xFFFFFFu);
}

TEST_F(Frame, LatchedSwitchShowsOnlyTheStatic) {
    gameState = Playing;
    currentWorld = 17;
    playerMissing = 1;
    drawFrame();
    // Above the world's name every pixel is the static pattern.
    const std::uint32_t seed = frame[0];
    for (std::uint32_t i = 0; i < 200u * 640u; ++i)
        ASSERT_EQ(frame[i] ^ seed, 13u * i) << "pixel " << i;
}

TEST_F(Frame, DeathNoticeOnlyWhenTheFigureIsMissing) {
    gameState = Playing;
    playerMissing = 0;
    const std::vector<int> changed = pixelsChangedBy([] { playerMissing = 1; });
    ASSERT_GT(changed.size(), 500u);
    for (int i : changed) {
        const int y = i / 640;
        ASSERT_TRUE((y >= 199 && y < 211) || (y >= 299 && y < 311)) << "pixel row " << y;
    }
}

TEST_F(Frame, PlayShowsTheHudAndTheTitleDoesNot) {
    // The HUD's black bar is the difference between play and the title.
    gameState = Playing;
    seedRandom(7);
    drawFrame();
    EXPECT_EQ(frame[20 * 640 + 300], 0u);
    EXPECT_EQ(frame[7 * 640 + 6], 0xFFFFCCu) << "the score's first digit";
}

TEST_F(Frame, PresentsIntoTheScreenSurface) {
    presentFrame();
    ASSERT_NE(screenSurface, nullptr);
    const auto* pixels = static_cast<const std::uint8_t*>(screenSurface->pixels);
    std::uint32_t titlePixel = 0;
    std::memcpy(&titlePixel, pixels + 46 * screenSurface->pitch + 26 * 4, 4);
    EXPECT_EQ(titlePixel & 0xFFFFFFu, 0xFFFFFFu);
}

TEST_F(Frame, ReturnInTheTitlePassDrawsTheTitleOnTheNewSurface) {
    press(SDLK_RETURN);
    presentFrame();
    ASSERT_NE(screenSurface, nullptr);
    EXPECT_EQ(videoFlags, static_cast<std::uint32_t>(SDL_FULLSCREEN));
    EXPECT_EQ(shownPixel(26, 46), 0xFFFFFFu);
    // And the next pass draws on as before.
    presentFrame();
    EXPECT_EQ(shownPixel(26, 46), 0xFFFFFFu);
}

} // namespace
} // namespace zorv::testing
