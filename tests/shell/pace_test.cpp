#include "shell_fixture.hpp"

#include <cstdio>

namespace zorv::testing {
namespace {

using Pace = StartedGame;

// The main loop on the real clock for a few seconds of the title screen: one
// frame and one tick every 33 ms. A loop that slept a tick too long would
// still run its ticks on time, by catching up, but show only half the
// frames; one that never slept would show far more. The bounds leave room for
// a loaded machine on either side of 30 and none for half or double of it.
TEST_F(Pace, TheLoopShowsAboutThirtyFramesAndRunsThirtyTicksASecond) {
    constexpr std::uint32_t playMs = 3000;
    // One pass first, so that the start-up's own time is not measured.
    runPass();
    const std::uint32_t frames0 = framesPresented;
    const std::uint32_t ticks0 = ticksRun;
    const std::uint32_t start = SDL_GetTicks();
    std::uint32_t now = start;
    while (now - start < playMs) {
        runPass();
        now = SDL_GetTicks();
    }
    const double seconds = (now - start) / 1000.0;
    const double framesPerSecond = (framesPresented - frames0) / seconds;
    const double ticksPerSecond = (ticksRun - ticks0) / seconds;
    std::printf("%.1f frames and %.1f ticks a second over %.2f s\n", framesPerSecond,
                ticksPerSecond, seconds);
    EXPECT_GT(framesPerSecond, 24.0);
    EXPECT_LT(framesPerSecond, 36.0);
    EXPECT_GT(ticksPerSecond, 28.0);
    EXPECT_LT(ticksPerSecond, 32.0);
}

} // namespace
} // namespace zorv::testing
