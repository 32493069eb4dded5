// Rocks, falling rocks, movers and explosion phases over one step, each rule
// shown on a few cells of an otherwise empty world.
#include "fixture.hpp"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace zorv::testing {
namespace {

// Steps are plain integer offsets that add up: up + left names the diagonal cell and right * 3 the
// third cell to the right.
constexpr int up = stepUp;
constexpr int down = stepDown;
constexpr int left = stepLeft;
constexpr int right = stepRight;
// Each StageCase gives a test name, the cells placed before the step and the cells expected after
// it.
class SimulationTest : public WorldTest, public ::testing::WithParamInterface<StageCase> {};

TEST_P(SimulationTest, OneStep) {
    World expected{};
    for (const Placed& p : GetParam().before) worlds[0][neighbour(centre, p.offset)] = p.value;
    // Cells a case does not list are expected to be zero, so whatever vacates a cell must really
    // clear it and a stray write anywhere in world 0 fails the case.
    for (const Placed& p : GetParam().after) expected[neighbour(centre, p.offset)] = p.value;
    simulateStep();
    for (int i = 0; i < cellCount; ++i) {
        EXPECT_EQ(int(worlds[0][i]), int(expected[i])) << "offset " << i - centre;
    }
}

// The 3x3 block of a bang in the backward scan at the centre: the row above
// and the cell to the left are counted once more in the same scan.
std::vector<Placed> bangSeenByBackwardScan(Cell centreAfter) {
    // Cells below and to the right have higher indices, so the backward scan has already passed
    // them and they keep the fresh phase. The centre is a parameter because a crushing rock leaves
    // it at bang, while a mover still adds its turn to it and leaves it at counted.
    return {{up + left, counted}, {up, counted},    {up + right, counted},
            {left, counted},      {0, centreAfter}, {right, bang},
            {down + left, bang},  {down, bang},     {down + right, bang}};
}

// Only the backward scan counts phases, and it is over by the time the forward scan sets off a
// bang, so all eight neighbours keep the starting value.
std::vector<Placed> bangSeenByForwardScan(Cell centreAfter) {
    return {{up + left, bang},   {up, bang},       {up + right, bang},
            {left, bang},        {0, centreAfter}, {right, bang},
            {down + left, bang}, {down, bang},     {down + right, bang}};
}

// Cells below the centre are visited first. In the case where the rock slides right, the lower
// rock has therefore already turned into FallingRock when the upper one looks at it, yet it still
// blocks. The value 36 is terrain 32 with Rock, 4, in its low bits.
const StageCase rockCases[] = {
    {"RockOverBareGroundStartsToFallInPlace", {{0, Rock}}, {{0, FallingRock}}},
    {"RockInEarthKeepsItsEarthWhenStartingToFall", {{0, Earth | Rock}}, {{0, Earth | FallingRock}}},
    {"RockOverEarthStays", {{0, Rock}, {down, Earth}}, {{0, Rock}, {down, Earth}}},
    {"FallingRockDrops", {{0, FallingRock}}, {{down, FallingRock}}},
    {"FallingRockLeavesEarthBehind", {{0, Earth | FallingRock}}, {{0, Earth}, {down, FallingRock}}},
    {"FallingRockRestsInsideEarth", {{0, FallingRock}, {down, Earth}}, {{down, Earth | Rock}}},
    {"FallingRockRestsInsideSolidTerrain", {{0, FallingRock}, {down, 32}}, {{down, 36}}},
    {"BlockedRockSlidesLeftBeforeRight",
     {{0, FallingRock}, {down, Cord}},
     {{down, Cord}, {down + left, FallingRock}}},
    {"BlockedRockSlidesRightWhenLeftIsTaken",
     {{0, FallingRock}, {down, Rock}, {down + left, Earth}},
     {{down, FallingRock}, {down + left, Earth}, {down + right, FallingRock}}},
    {"BlockedRockRestsKeepingItsEarth",
     {{0, Earth | FallingRock}, {down, Barrier}, {down + left, Earth}, {down + right, 1}},
     {{0, Earth | Rock}, {down, Barrier}, {down + left, Earth}, {down + right, 1}}},
    {"FallingRockCrushesTheFigure",
     {{0, FallingRock}, {down, Earth | Player}},
     bangSeenByBackwardScan(bang)},
    {"FallingRockCrushesAMover",
     {{0, FallingRock}, {down, MoverLeft}},
     bangSeenByBackwardScan(bang)},
    // The phase below is counted before the rock looks at it.
    {"PhaseWithFigureKindCrushes",
     {{0, FallingRock}, {down, 241}},
     [] {
         auto cells = bangSeenByBackwardScan(bang);
         // Index 7 is the down cell. It starts at 241, is counted to 242 and then keeps that
         // value, because a bang replaces only values below 32.
         cells[7].value = 242; // spared: already burning
         return cells;
     }()},
    {"LastPhaseBurnsOutUnderTheRock",
     {{0, FallingRock}, {down, ExplosionLast}},
     {{down, FallingRock}}},
    {"PhaseWithOtherKindMakesTheRockSlide",
     {{0, FallingRock}, {down, ExplosionStart}, {down + left, Earth}},
     {{down, counted}, {down + left, Earth}, {down + right, FallingRock}}},
};
INSTANTIATE_TEST_SUITE_P(Rocks, SimulationTest, ::testing::ValuesIn(rockCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Right and down movers act in the backward scan, up and left movers in the forward scan. A right
// mover that turns up therefore gets a second turn in the same step, while the other turns wait
// for the next step.
const StageCase moverCases[] = {
    {"RightMoverWalksOntoBareGround", {{0, MoverRight}}, {{right, MoverRight}}},
    {"MoverLeavingEarthKeepsTheEarth",
     {{0, Earth | MoverRight}},
     {{0, Earth}, {right, MoverRight}}},
    {"LeftMoverWalks", {{0, MoverLeft}}, {{left, MoverLeft}}},
    {"UpMoverWalks", {{0, MoverUp}}, {{up, MoverUp}}},
    {"DownMoverWalks", {{0, MoverDown}}, {{down, MoverDown}}},
    {"BlockedRightMoverTurnsUpAndWalksInTheSameStep",
     {{0, MoverRight}, {right, Earth}},
     {{right, Earth}, {up, MoverUp}}},
    {"RightMoverBlockedTwiceEndsHeadingLeft",
     {{0, MoverRight}, {right, Earth}, {up, Cord}},
     {{0, MoverLeft}, {right, Earth}, {up, Cord}}},
    {"BlockedDownMoverTurnsRightAndWaits",
     {{0, MoverDown}, {down, 1}},
     {{0, MoverRight}, {down, 1}}},
    {"BlockedUpMoverTurnsLeftAndWaits", {{0, MoverUp}, {up, Rock}}, {{0, MoverLeft}, {up, Rock}}},
    {"BlockedLeftMoverTurnsDownAndWaits",
     {{0, MoverLeft}, {left, 32}},
     {{0, MoverDown}, {left, 32}}},
    {"TurningKeepsTheEarth",
     {{0, Earth | MoverDown}, {down, Earth}},
     {{0, Earth | MoverRight}, {down, Earth}}},
    {"MoverBlockedByTheFigureExplodesWithIt",
     {{0, MoverLeft}, {left, Player}},
     bangSeenByForwardScan(counted)},
    {"RightMoverBlockedByTheFigureExplodesInTheBackwardScan",
     {{0, MoverRight}, {right, Player}},
     bangSeenByBackwardScan(counted)},
    {"MoverWalkingUnderAFallingRockIsCrushed",
     {{0, FallingRock}, {down + left, MoverRight}},
     bangSeenByBackwardScan(bang)},
};
INSTANTIATE_TEST_SUITE_P(Movers, SimulationTest, ::testing::ValuesIn(moverCases),
                         [](const auto& info) { return std::string(info.param.name); });

using SimulationRules = WorldTest;

TEST_F(SimulationRules, RockStartingToFallRumblesOnlyInPlay) {
    place(0, {{0, Rock}});
    simulateStep();
    EXPECT_EQ(rumbleEnvelope, 0x10000);

    rumbleEnvelope = 0;
    gameState = Title;
    place(1, {{0, Rock}});
    simulateStep();
    // The rock did start to fall, so the zero envelope below is not just the result of nothing
    // happening.
    EXPECT_EQ(at(1, 0), FallingRock);
    EXPECT_EQ(rumbleEnvelope, 0);
}

TEST_F(SimulationRules, ExplosionBurnsThirteenStepsThenLeavesBareGround) {
    place(2, {{0, ExplosionStart}});
    // Twelve steps raise the phase by one each, up to ExplosionStart + 12; the thirteenth clears
    // the cell.
    for (int n = 1; n < 13; ++n) {
        simulateStep();
        ASSERT_EQ(int(at(2, 0)), ExplosionStart + n);
    }
    simulateStep();
    EXPECT_EQ(at(2, 0), Empty);
}

TEST_F(SimulationRules, RocksAndMoversMoveOnlyInTheirOwnWorld) {
    place(1, {{0, FallingRock}, {right + right, MoverRight}});
    simulateStep();
    expectOnly(0, {});
    expectOnly(1, {{down, FallingRock}, {right * 3, MoverRight}});
    expectOnly(2, {});
}

// Once the ring is open, a rock dropping from the bottom row lands on a row
// the backward scan has not reached yet and drops again; a mover leaving the
// top row upward does the same in the forward scan.
TEST_F(SimulationRules, ObjectsCrossingASeamMoveTwiceInOneScan) {
    const int column = 5;
    worlds[0][cellAt(63, column)] = FallingRock;
    worlds[1][cellAt(0, column)] = MoverUp;
    simulateStep();
    EXPECT_EQ(worlds[0][cellAt(1, column)], FallingRock);
    EXPECT_EQ(worlds[0][cellAt(63, column)], Empty);
    EXPECT_EQ(worlds[0][cellAt(0, column)], Empty);
    EXPECT_EQ(worlds[1][cellAt(62, column)], MoverUp);
    EXPECT_EQ(worlds[1][cellAt(63, column)], Empty);
}

// The step's rules read cell by cell, one cell at a time, as the game states
// them: the plain reading that the step's skipping of quiet runs must match.
struct PlainStep {
    // The rules are applied in place to the caller's world, so later cells see what earlier ones
    // have already changed.
    World& c;

    Cell& at(int i, int d) { return c[static_cast<std::size_t>(neighbour(i, d))]; }

    void bang(int i) {
        for (int dr : {up, 0, down})
            for (int dc : {left, 0, right}) {
                Cell& v = at(i, dr + dc);
                // Values from 32 up and cells holding Cord survive. Phases lie above 239, so a
                // running explosion is not restarted.
                if (v < 32 && (v & 15) != Cord) v = ExplosionStart;
            }
    }

    void mover(int i, int d) {
        const Cell v = at(i, 0);
        const Cell t = at(i, d);
        // The whole cell must be zero: earth without any object in it blocks a mover too. On a
        // move only the low four bits travel, and the high bits stay behind as ground.
        if (t == 0) {
            at(i, d) = v & 15;
            at(i, 0) = v & 240;
            return;
        }
        if ((t & 15) == Player) bang(i);
        // The cell is read again because the bang may have replaced the mover. The turn is then
        // added to the phase: ExplosionStart becomes ExplosionStart + 1, the counted centre of the
        // cases above.
        const Cell u = at(i, 0);
        // Movers are numbered right, up, left, down, with FallingRock next. Adding one turns
        // counterclockwise, and down goes back by three to right; the high bits are kept.
        at(i, 0) = ((u + 1) & 15) == FallingRock ? Cell(u - 3) : Cell(u + 1);
    }

    // The order of the branches matters: bare ground, terrain without an object, something to
    // crush, then the slides, left before right. A slide tests only the diagonal cell, not the one
    // beside the rock.
    void fall(int i) {
        const Cell v = at(i, 0);
        const Cell b = at(i, down);
        const int k = b & 15;
        if (b == 0) {
            at(i, down) = FallingRock;
            at(i, 0) = v & 240;
        } else if (k == 0) {
            // The rock comes to rest inside the terrain as Rock, so it does not fall on from there
            // unless the cell below it is empty.
            at(i, down) = b | Rock;
            at(i, 0) = v & 240;
        } else if (k == Player || (k >= MoverRight && k <= MoverDown)) {
            bang(i);
        } else if (at(i, down + left) == 0) {
            at(i, down + left) = FallingRock;
            at(i, 0) = v & 240;
        } else if (at(i, down + right) == 0) {
            at(i, down + right) = FallingRock;
            at(i, 0) = v & 240;
        } else {
            at(i, 0) = (v & 240) | Rock;
        }
    }

    void backward(int i) {
        const Cell v = at(i, 0);
        // Phases must leave before the switch, since their low bits look like objects: 244 & 15 is
        // 4, the same as Rock.
        if (v > 239) {
            at(i, 0) = v == 255 ? Cell(0) : Cell(v + 1);
            return;
        }
        switch (v & 15) {
        case Rock:
            // The rock only changes kind here. The switch works on the old value, so the first
            // drop comes in the next step.
            if (at(i, down) == 0) at(i, 0) = (v & 240) | FallingRock;
            break;
        case FallingRock:
            fall(i);
            break;
        case MoverRight:
            mover(i, right);
            break;
        case MoverDown:
            mover(i, down);
            break;
        default:
            break;
        }
    }

    void forward(int i) {
        // Both tests use the value read on entry, so an up mover that has just turned left does
        // not also walk left in this visit.
        const Cell v = at(i, 0);
        if (v > 239) return;
        if ((v & 15) == MoverUp) mover(i, up);
        if ((v & 15) == MoverLeft) mover(i, left);
    }

    void run() {
        // Going from high to low, an object moved down or right lands on a cell already visited
        // and moves once, except across the seam. The forward scan does the same for up and left.
        for (int i = cellCount - 1; i >= 0; --i) backward(i);
        for (int i = 0; i < cellCount; ++i) forward(i);
    }
};

int cellsDifferent(const World& a, const World& b) {
    int different = 0;
    for (int i = 0; i < cellCount; ++i) different += a[i] != b[i];
    return different;
}

// Every value next to every kind of object, packed densely: the step treats
// the odd values by their bits alone, exactly as the rules read cell by cell
// say, and touches nothing outside the world it scans.
TEST_F(SimulationRules, AnyValueAroundAnyObjectFollowsTheRulesCellByCell) {
    constexpr Cell objects[] = {Rock, FallingRock, MoverRight, MoverUp, MoverLeft, MoverDown};
    for (int value = 0; value < 256; ++value) {
        SCOPED_TRACE(::testing::Message() << "values from " << value);
        for (int n = 0; n < cellCount; ++n) {
            // Every third cell holds an object, cycling through the six kinds; the cells between
            // take value to value + 4. From n = 0 this gives Rock, value + 1, value + 2,
            // FallingRock, value + 4, value.
            worlds[0][n] = (n % 3 == 0) ? objects[(n / 3) % 6] : Cell(value + n % 5);
        }
        worlds[1].fill(Empty);
        worlds[2].fill(Empty);
        for (int step = 0; step < 3; ++step) {
            // The copy must be taken before simulateStep changes the world. Taking it anew each
            // step makes both readings start from the same cells, and the later steps also cover
            // the mixtures left by the earlier ones.
            World expected = worlds[0];
            PlainStep{expected}.run();
            simulateStep();
            ASSERT_EQ(cellsDifferent(worlds[0], expected), 0) << "step " << step;
            ASSERT_EQ(std::count(worlds[1].begin(), worlds[1].end(), Empty), cellCount);
            ASSERT_EQ(std::count(worlds[2].begin(), worlds[2].end(), Empty), cellCount);
        }
    }
}

} // namespace
} // namespace zorv::testing
