// The move step: the search, the camera, the judgement in the shown world,
// walks and pushes in every world, and the link test.
#include "fixture.hpp"

namespace zorv::testing {
namespace {

constexpr int right = stepRight;
constexpr int beyond = 2 * stepRight;

using Moves = WorldTest;

TEST_F(Moves, NoFigureInTheShownWorldStopsEverything) {
    place(1, {{0, Player}});
    playerMissing = 0;
    facing = 1;
    hold(keyRight);
    movePlayer();
    EXPECT_EQ(playerMissing, 1);
    EXPECT_EQ(facing, 1);
    EXPECT_EQ(cameraTargetX, 0);
    expectOnly(1, {{0, Player}});
}

TEST_F(Moves, CameraAimsAtTheFigureBeforeItsStep) {
    worlds[0][cellAt(10, 20)] = Player;
    playerMissing = 1;
    hold(keyDown);
    movePlayer();
    EXPECT_EQ(playerMissing, 0);
    EXPECT_EQ(facing, 1);
    EXPECT_EQ(cameraTargetX, 336 - 32 * 20);
    EXPECT_EQ(cameraTargetY, 264 - 32 * 10);
    EXPECT_EQ(worlds[0][cellAt(11, 20)], Player);
}

TEST_F(Moves, TheLowestFigureOfTheShownWorldIsTheOneThatMoves) {
    place(0, {{0, Player}, {stepDown * 2, Player}});
    hold(keyRight);
    movePlayer();
    expectOnly(0, {{right, Player}, {stepDown * 2, Player}});
}

// The figure stands at the centre and steps right, in the shown world alone.
struct StepCase {
    Cell from, to, past; // before: the figure's cell, the next, the one beyond
    Cell fromAfter, toAfter, pastAfter;
};

class StepInShownWorld : public WorldTest, public ::testing::WithParamInterface<StepCase> {};

// Named by the three cells before the step, which no two cases share.
std::string stepCaseName(const ::testing::TestParamInfo<StepCase>& info) {
    const StepCase& c = info.param;
    return "From" + std::to_string(c.from) + "To" + std::to_string(c.to) + "Past" +
           std::to_string(c.past);
}

TEST_P(StepInShownWorld, WalksPushesOrRefuses) {
    const StepCase& c = GetParam();
    place(0, {{0, c.from}, {right, c.to}, {beyond, c.past}});
    hold(keyRight);
    movePlayer();
    EXPECT_EQ(int(at(0, 0)), int(c.fromAfter));
    EXPECT_EQ(int(at(0, right)), int(c.toAfter));
    EXPECT_EQ(int(at(0, beyond)), int(c.pastAfter));
    EXPECT_EQ(facing, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StepInShownWorld,
    ::testing::Values(
        // walks onto open ground and into earth, leaving its own terrain behind
        StepCase{Player, Empty, Rock, Empty, Player, Rock},
        StepCase{Earth | Player, Earth, Rock, Earth, Earth | Player, Rock},
        // pushes every kind of object, which keeps its kind and takes the far terrain
        StepCase{Player, Cord, Empty, Empty, Player, Cord},
        StepCase{Player, Earth | Cord, Earth, Empty, Earth | Player, Earth | Cord},
        StepCase{Player, Rock, Earth, Empty, Player, Earth | Rock},
        StepCase{Player, FallingRock, Empty, Empty, Player, FallingRock},
        StepCase{Player, MoverRight, Empty, Empty, Player, MoverRight},
        StepCase{Earth | Player, Earth | MoverUp, Empty, Earth, Earth | Player, MoverUp},
        StepCase{Player, MoverLeft, Earth, Empty, Player, Earth | MoverLeft},
        StepCase{Player, MoverDown, Empty, Empty, Player, MoverDown},
        StepCase{Player, 1, Empty, Empty, Player, 1},
        // refused: solid cells, running explosions, two objects in line
        StepCase{Player, Barrier, Empty, Player, Barrier, Empty},
        StepCase{Player, 32, Empty, Player, 32, Empty},
        StepCase{Player, 250, Empty, Player, 250, Empty},
        StepCase{Player, Rock, Cord, Player, Rock, Cord},
        StepCase{Player, Cord, Earth | Rock, Player, Cord, Earth | Rock},
        // kind 5 is allowed by the judgement but never pushed
        StepCase{Player, 5, Empty, Player, 5, Empty}),
    stepCaseName);

// The shown world walks onto open ground; another world follows by its own
// cells, by kinds alone.
struct FollowCase {
    const char* name;
    Cell to, past;
    Cell fromAfter, toAfter, pastAfter;
};

class OtherWorldFollows : public WorldTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(OtherWorldFollows, ByKindsAlone) {
    const FollowCase& c = GetParam();
    place(0, {{0, Player}});
    place(2, {{0, Player}, {right, c.to}, {beyond, c.past}});
    hold(keyRight);
    movePlayer();
    expectOnly(0, {{right, Player}});
    EXPECT_EQ(int(at(2, 0)), int(c.fromAfter));
    EXPECT_EQ(int(at(2, right)), int(c.toAfter));
    EXPECT_EQ(int(at(2, beyond)), int(c.pastAfter));
    EXPECT_EQ(cordsLinked, 0);
}

const FollowCase followCases[] = {
    {"PushesTheBarrier", Barrier, Empty, Empty, 34, 1},
    {"PushesTheBarrierIntoEarth", Barrier, Earth, Empty, 34, 17},
    {"PushesAPhaseAsACord", ExplosionStart, Empty, Empty, 242, Cord},
    {"PushesAPhaseAsARock", 244, Earth, Empty, 242, Earth | Rock},
    {"PushesAPhaseAsAMover", 249, Empty, Empty, 242, MoverLeft},
    {"NeverPushesThePhaseOfKindFive", 245, Empty, Player, 245, Empty},
    {"WalksIntoSolidGround", 32, Empty, Empty, 34, Empty},
    {"WalksIntoTheFirstPhase", 240, Empty, Empty, 242, Empty},
    {"StaysBehindTwoObjectsInLine", Rock, Rock, Player, Rock, Rock},
};
INSTANTIATE_TEST_SUITE_P(Cases, OtherWorldFollows, ::testing::ValuesIn(followCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Moves, PushedPhaseLeavesTheFigureToTheNextStep) {
    place(0, {{0, Player}});
    place(1, {{0, Player}, {right, 247}});
    hold(keyRight);
    movePlayer();
    simulateStep();
    EXPECT_EQ(at(1, right), ExplosionStart);
    EXPECT_FALSE(holdsPlayer(at(1, right)));
}

TEST_F(Moves, StepRefusedInTheShownWorldIsRefusedEverywhere) {
    place(0, {{0, Player}, {right, Rock}, {beyond, Rock}});
    place(1, {{0, Player}});
    place(2, {{0, Player}, {right, Rock}});
    hold(keyRight);
    movePlayer();
    expectOnly(0, {{0, Player}, {right, Rock}, {beyond, Rock}});
    expectOnly(1, {{0, Player}});
    expectOnly(2, {{0, Player}, {right, Rock}});
}

// A world that holds its figure back falls out of step; it moves again only
// while it is shown, and then the others stay behind.
TEST_F(Moves, FigureLeftBehindMovesOnlyWhileItsWorldIsShown) {
    for (int w = 0; w < worldCount; ++w) place(w, {{0, Player}});
    place(1, {{right, Rock}, {beyond, Cord}});
    hold(keyRight);
    movePlayer();
    movePlayer();
    expectOnly(0, {{right * 2, Player}});
    expectOnly(1, {{0, Player}, {right, Rock}, {beyond, Cord}});

    hold(keyUp);
    currentWorld = 1;
    movePlayer();
    expectOnly(1, {{stepUp, Player}, {right, Rock}, {beyond, Cord}});
    expectOnly(0, {{right * 2, Player}});
    expectOnly(2, {{right * 2, Player}});
}

TEST_F(Moves, PushesWrapAcrossTheSeams) {
    // Right from column 63 is column 0 of the next row.
    worlds[0][cellAt(5, 62)] = Player;
    worlds[0][cellAt(5, 63)] = Rock;
    hold(keyRight);
    movePlayer();
    EXPECT_EQ(worlds[0][cellAt(6, 0)], Rock);
    EXPECT_EQ(worlds[0][cellAt(5, 63)], Player);

    // Up from row 0 is row 63 of the same column.
    worlds[1][cellAt(1, 7)] = Player;
    worlds[1][cellAt(0, 7)] = Cord;
    currentWorld = 1;
    hold(keyUp);
    movePlayer();
    EXPECT_EQ(worlds[1][cellAt(63, 7)], Cord);
    EXPECT_EQ(worlds[1][cellAt(0, 7)], Player);
}

// Worlds 0 and 1 push cords onto a cell where world 2 holds one already:
// world 1's push makes the link, counting world 2 before its own turn. The
// figures stay in step, so nothing differs and the link scores.
TEST_F(Moves, LinkIsMadeInWorldOnesTurnWhenWorldTwoHoldsACordAlready) {
    place(0, {{0, Player}, {right, Cord}});
    place(1, {{0, Player}, {right, Cord}});
    place(2, {{0, Player}, {beyond, Earth | Cord}});
    seedRandom(7);
    hold(keyRight);
    movePlayer();
    for (int w = 0; w < worldCount; ++w) {
        EXPECT_EQ(at(w, right), Player) << w;
        EXPECT_EQ(at(w, beyond), Barrier) << w;
    }
    EXPECT_EQ(gameState, Playing);
    EXPECT_EQ(cordsLinked, 1);
    EXPECT_EQ(chimeEnvelope, 0x10000);
}

// World 2's figure is held back by a rock while the others push their cords
// into line with its cord: the link's explosions then find the figures apart
// and take every one of them, and the link counts for nothing.
TEST_F(Moves, LinkThatKillsEveryFigureScoresNothing) {
    place(0, {{0, Player}, {right, Cord}});
    place(1, {{0, Player}, {right, Cord}});
    place(2, {{0, Player}, {right, Rock}, {beyond, Cord}});
    hold(keyRight);
    movePlayer();
    for (int w = 0; w < worldCount; ++w) {
        EXPECT_EQ(at(w, beyond), Barrier) << w;
        EXPECT_EQ(at(w, 0), ExplosionStart) << w;
        EXPECT_EQ(at(w, right), ExplosionStart) << w;
    }
    EXPECT_FALSE(findAnyPlayer());
    EXPECT_EQ(gameState, Playing);
    EXPECT_EQ(cordsLinked, 0);
    EXPECT_EQ(highScore, 0);
    EXPECT_EQ(chimeEnvelope, 0);
    for (int i = 0; i < cellCount; ++i) ASSERT_NE(worlds[0][i], Rock) << "a new rock at " << i;
}

TEST_F(Moves, CordPushedAcrossASeamLinksOnTheWrappedCell) {
    const int far = cellAt(6, 0);
    for (int w = 0; w < worldCount; ++w) worlds[w][far] = Cord;
    worlds[0][cellAt(5, 62)] = Player;
    worlds[0][cellAt(5, 63)] = Cord;
    worlds[0][far] = Empty;
    hold(keyRight);
    movePlayer();
    for (int w = 0; w < worldCount; ++w) EXPECT_EQ(worlds[w][far], Barrier) << w;
}

TEST_F(Moves, CordNotInLineInEveryWorldMakesNoLink) {
    place(0, {{0, Player}, {right, Cord}});
    place(1, {{beyond, Cord}});
    hold(keyRight);
    movePlayer();
    EXPECT_EQ(at(0, beyond), Cord);
    EXPECT_EQ(at(1, beyond), Cord);
    EXPECT_EQ(cordsLinked, 0);
}

} // namespace
} // namespace zorv::testing
