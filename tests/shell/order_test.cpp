// The order of the steps inside a tick, inside the title pass and inside a
// pass of the main loop. Each test sets up a moment where doing two steps the
// other way round leaves a different world, camera or picture.
#include "render/render.hpp"
#include "shell_fixture.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace zorv::testing {
namespace {

using Order = StartedGame;

std::uint32_t clockNow = 0;
std::uint32_t readClockNow() { return clockNow; }

void clearWorlds() {
    for (World& world : worlds) world.fill(Empty);
}

// A tick that plays, in worlds empty but for the figure in the red world.
constexpr int figure = 2000;
void playWithOnlyTheFigure() {
    gameState = Playing;
    tickCount = 0;
    clearWorlds();
    worlds[0][figure] = Player;
}

TEST_F(Order, ATickIsCountedBeforeItRuns) {
    // The fourth tick plays: the count it runs under must already be 4.
    gameState = Playing;
    clearWorlds();
    tickCount = 3;
    press(SDLK_m);
    clockNow = 1001;
    EXPECT_EQ(catchUp(1000, readClockNow), 1033u);
    EXPECT_EQ(tickCount, 4);
    EXPECT_EQ(musicOn, 0) << "the input step of tick 4 ran";
}

TEST_F(Order, InATickTheCameraEasesBeforeTheMoveStepAimsIt) {
    playWithOnlyTheFigure();
    cameraX = cameraTargetX = 0;
    cameraY = cameraTargetY = 0;
    gameTick();
    EXPECT_EQ(cameraTargetX, cameraTargetXFor(figure));
    EXPECT_EQ(cameraTargetY, cameraTargetYFor(figure));
    EXPECT_EQ(cameraX, 0) << "eased toward the old target, at rest";
    EXPECT_EQ(cameraY, 0);
}

TEST_F(Order, InATickTheFigureStepsBeforeTheRocksFall) {
    // A rock falls onto the cell the figure steps into: stepping first, the
    // figure is crushed there; falling first, the rock would block the step.
    playWithOnlyTheFigure();
    worlds[0][figure + 1 - 64] = FallingRock;
    worlds[0][figure + 2] = Barrier;
    hold(SDLK_RIGHT);
    gameTick();
    EXPECT_TRUE(isExplosion(worlds[0][figure + 1])) << int(worlds[0][figure + 1]);
    EXPECT_TRUE(isExplosion(worlds[0][figure + 1 - 64])) << "crushed by the rock above";
    EXPECT_EQ(std::count_if(worlds[0].begin(), worlds[0].end(), holdsPlayer), 0)
        << "the figure is gone";
}

// The title pass draws the world as it was, then takes the key that starts a
// game, then runs the simulation on the new worlds under the reset tick
// count, draws the page on top and drifts the camera last.
TEST_F(Order, TheTitlePassDrawsThenTakesInputThenSimulatesThenDrawsThePage) {
    static std::array<std::uint32_t, screenPixels> expectedFrame{};
    static std::array<std::uint32_t, screenPixels> frame{};
    tickCount = 1;
    cameraX = -500;
    cameraY = -700;
    const WorldSet oldWorlds = worlds;

    framePixels = expectedFrame.data();
    seedRandom(7);
    drawWorldView();
    newGame();
    simulateStep();
    tickCount = 0;
    drawTitlePage();
    const WorldSet expectedWorlds = worlds;

    worlds = oldWorlds;
    tickCount = 1;
    cameraX = -500;
    cameraY = -700;
    framePixels = frame.data();
    press(SDLK_a);
    seedRandom(7);
    drawFrame();

    EXPECT_EQ(gameState, Playing);
    EXPECT_TRUE(worlds == expectedWorlds) << "not the new worlds after one step";
    int different = 0;
    for (int i = 0; i < screenPixels; ++i) different += frame[i] != expectedFrame[i];
    EXPECT_EQ(different, 0) << "pixels unlike the old world's view under the page";
    EXPECT_EQ(cameraTargetX, 0) << "the drift of tick 0 comes last";
    EXPECT_EQ(cameraTargetY, 1024);
}

TEST_F(Order, APassDrawsItsFrameBeforeItRunsTheTicksDue) {
    // Drawn under count 3 the title pass does not simulate; the tick that
    // follows counts to 4, and on the title screen it only eases the camera.
    tickCount = 3;
    worlds[2][100] = ExplosionStart;
    nextTick = SDL_GetTicks() - 1;
    runPass();
    EXPECT_EQ(tickCount, 4);
    EXPECT_EQ(worlds[2][100], ExplosionStart) << "simulated by a frame drawn after the tick";
}

} // namespace
} // namespace zorv::testing
