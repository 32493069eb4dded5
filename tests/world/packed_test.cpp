// Objects packed close together, inside one run of eight cells and across the
// edge between two runs: the step passes over quiet runs and burns runs of
// explosions in one go, so the rules must still hold cell by cell wherever
// objects and phases share a run.
#include "fixture.hpp"

#include <ostream>
#include <string>
#include <vector>

namespace zorv::testing {
namespace {

// Offsets from the first cell of a run; -1 is the last cell of the run
// before it, 8 the first of the run after it.
constexpr int first = cellAt(20, 16);
static_assert(first % 8 == 0, "the fixtures start on a run's first cell");

constexpr int above(int column) { return column + stepUp; }
constexpr int below(int column) { return column + stepDown; }

std::vector<Placed> row(int from, int to, Cell value) {
    std::vector<Placed> cells;
    for (int column = from; column <= to; ++column) cells.push_back({column, value});
    return cells;
}

std::vector<Placed> join(std::vector<Placed> a, const std::vector<Placed>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The block of a bang around a cell in the backward scan: the cells that
// scan has still to reach (the row above, the cell to the left) burn once
// more in it.
std::vector<Placed> backwardBang(int at) {
    return {{above(at - 1), counted}, {above(at), counted}, {above(at + 1), counted},
            {at - 1, counted},        {at, bang},           {at + 1, bang},
            {below(at - 1), bang},    {below(at), bang},    {below(at + 1), bang}};
}

// The block of a mover that bangs in the forward scan: nothing burns in that
// scan but the mover's own cell, turned on from the first phase.
std::vector<Placed> forwardBang(int at) {
    return {{above(at - 1), bang}, {above(at), bang}, {above(at + 1), bang},
            {at - 1, bang},        {at, counted},     {at + 1, bang},
            {below(at - 1), bang}, {below(at), bang}, {below(at + 1), bang}};
}

class PackedStep : public WorldTest, public ::testing::WithParamInterface<StageCase> {};

TEST_P(PackedStep, OneStep) {
    World expected{};
    for (const Placed& p : GetParam().before) worlds[0][first + p.offset] = p.value;
    for (const Placed& p : GetParam().after) expected[first + p.offset] = p.value;
    simulateStep();
    for (int i = 0; i < cellCount; ++i) {
        EXPECT_EQ(int(worlds[0][i]), int(expected[i]))
            << "cell " << i - first << " from the run's first cell (64 is one row down)";
    }
}

const StageCase rockCases[] = {
    {"OnlyTheRockOverTheGapStartsToFall",
     join(row(0, 7, Rock), join(row(below(0), below(4), Earth), row(below(6), below(7), Earth))),
     join(join(row(0, 4, Rock), {{5, FallingRock}}),
          join(row(6, 7, Rock),
               join(row(below(0), below(4), Earth), row(below(6), below(7), Earth))))},
    {"RockOverTheOneGapInALongRowOfEarthFalls",
     join({{5, Rock}}, join(row(below(-8), below(4), Earth), row(below(6), below(15), Earth))),
     join({{5, FallingRock}},
          join(row(below(-8), below(4), Earth), row(below(6), below(15), Earth)))},
    {"RocksBothSidesOfTheEdgesStartToFall",
     {{-1, Rock}, {0, Rock}, {7, Rock}, {8, Rock}},
     {{-1, FallingRock}, {0, FallingRock}, {7, FallingRock}, {8, FallingRock}}},
    {"RockOverAFallingRockStartsOnceItDropped",
     {{3, Rock}, {below(3), FallingRock}},
     {{3, FallingRock}, {below(below(3)), FallingRock}}},
};
INSTANTIATE_TEST_SUITE_P(Rocks, PackedStep, ::testing::ValuesIn(rockCases),
                         [](const auto& info) { return std::string(info.param.name); });

const StageCase fallingCases[] = {
    {"AFullRunDropsTogether", row(0, 7, FallingRock), row(below(0), below(7), FallingRock)},
    {"StackedRocksBothDrop",
     {{3, FallingRock}, {below(3), FallingRock}},
     {{below(3), FallingRock}, {below(below(3)), FallingRock}}},
    {"PairOverCordsSlidesApart",
     {{3, FallingRock}, {4, FallingRock}, {below(3), Cord}, {below(4), Cord}},
     {{below(2), FallingRock}, {below(3), Cord}, {below(4), Cord}, {below(5), FallingRock}}},
    {"OnlyTheFallingOneOfTwoMoves",
     {{4, FallingRock}, {5, Rock}, {below(5), Earth}},
     {{below(4), FallingRock}, {5, Rock}, {below(5), Earth}}},
    {"SlidesLeftIntoTheRunBefore",
     {{0, FallingRock}, {below(0), Cord}},
     {{below(-1), FallingRock}, {below(0), Cord}}},
    {"SlidesRightIntoTheRunAfter",
     {{7, FallingRock}, {below(6), Earth}, {below(7), Cord}},
     {{below(6), Earth}, {below(7), Cord}, {below(8), FallingRock}}},
    {"CrushesAtTheLastCellOfARun", {{7, FallingRock}, {below(7), Player}}, backwardBang(7)},
    {"CrushesAtTheFirstCellOfARun", {{0, FallingRock}, {below(0), MoverLeft}}, backwardBang(0)},
};
INSTANTIATE_TEST_SUITE_P(Falling, PackedStep, ::testing::ValuesIn(fallingCases),
                         [](const auto& info) { return std::string(info.param.name); });

const StageCase moverCases[] = {
    {"RightMoversInARowEachStepOnce", row(1, 3, MoverRight), row(2, 4, MoverRight)},
    {"LeftMoversInARowEachStepOnce", row(4, 6, MoverLeft), row(3, 5, MoverLeft)},
    {"DownMoversSideBySideAllStep", row(0, 7, MoverDown), row(below(0), below(7), MoverDown)},
    {"UpMoversInAColumnBothStep",
     {{3, MoverUp}, {above(3), MoverUp}},
     {{above(3), MoverUp}, {above(above(3)), MoverUp}}},
    {"FacingMoversTurnAndFollow",
     {{3, MoverRight}, {4, MoverLeft}},
     {{above(3), MoverUp}, {3, MoverLeft}}},
    {"RightMoverIntoTheRunAfterStepsOnce", {{7, MoverRight}}, {{8, MoverRight}}},
    {"LeftMoverIntoTheRunBeforeStepsOnce", {{0, MoverLeft}}, {{-1, MoverLeft}}},
    {"BlockedAcrossTheEdgeTurnsUpAndWalks",
     {{7, MoverRight}, {8, Earth}},
     {{above(7), MoverUp}, {8, Earth}}},
    {"BlockedByTheFigureAcrossTheEdgeBangs", {{0, MoverLeft}, {-1, Player}}, forwardBang(0)},
};
INSTANTIATE_TEST_SUITE_P(Movers, PackedStep, ::testing::ValuesIn(moverCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A phase counts on by one in every step, whatever moves beside it.
const StageCase explosionCases[] = {
    {"PhaseBesideAWalkingMoverCountsOnce",
     {{2, bang}, {3, MoverRight}},
     {{2, counted}, {4, MoverRight}}},
    {"PhaseAheadOfAMoverCountsBeforeItTurns",
     {{4, MoverRight}, {5, bang}},
     {{above(4), MoverUp}, {5, counted}}},
    {"PhaseBesideADroppingRockCountsOnce",
     {{3, FallingRock}, {4, 250}},
     {{below(3), FallingRock}, {4, 251}}},
    {"PhaseUnderARockCountsBeforeTheRockLooks",
     {{3, FallingRock}, {below(3), bang}},
     {{below(2), FallingRock}, {below(3), counted}}},
    {"PhasesAcrossTheEdgeBesideMovers",
     {{6, MoverLeft}, {7, bang}, {8, bang}, {9, MoverRight}},
     {{5, MoverLeft}, {7, counted}, {8, counted}, {10, MoverRight}}},
    {"LastPhasesBurnOutBesideAMover",
     join(row(0, 2, ExplosionLast), {{3, MoverRight}}),
     {{4, MoverRight}}},
    {"BurntOutPhaseBelowLetsARockFall", {{5, Rock}, {below(5), ExplosionLast}}, {{5, FallingRock}}},
};
INSTANTIATE_TEST_SUITE_P(Explosions, PackedStep, ::testing::ValuesIn(explosionCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zorv::testing
