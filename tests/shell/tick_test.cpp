/*
 * Runs single game ticks in both states at tick counts 0 to 7, and tells from three traces which
 * steps ran.
 */
#include "shell_fixture.hpp"

namespace zorv::testing {
namespace {

using Tick = StartedGame;

TEST_F(Tick, EasesEveryTickAndPlaysOnlyEveryFourthTickOutsideTheTitle) {
    for (std::int32_t state : {Title, Playing}) {
        for (std::int32_t tick = 0; tick < 8; ++tick) {
            SCOPED_TRACE(::testing::Message() << "state " << state << " tick " << tick);
            gameState = state;
            tickCount = tick;
            cameraX = 0;
            cameraTargetX = -1168;
            musicOn = 1;
            // A press that a tick left unread would otherwise still be queued in the next round.
            drainEvents();
            press(SDLK_m);
            worlds[2][100] = ExplosionStart;

            gameTick();

            // Of the 16 rounds, only Playing at ticks 0 and 4 plays.
            const bool plays = state != Title && tick % 4 == 0;
            // One sixteenth of the way: -1168 / 16 = -73.
            EXPECT_EQ(cameraX, -73) << "eased";
            EXPECT_EQ(musicOn, plays ? 0 : 1) << "input step";
            EXPECT_EQ(worlds[2][100], plays ? ExplosionStart + 1 : ExplosionStart)
                << "simulation step";
        }
    }
}

} // namespace
} // namespace zorv::testing
