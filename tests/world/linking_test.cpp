// Link resolution: which disagreements explode and how, whether a figure is
// left, and what a scored link adds at each level.
#include "fixture.hpp"

#include <algorithm>

namespace zorv::testing {
namespace {

constexpr int right = stepRight;

using Linking = WorldTest;

int burningCells(int world) {
    return int(std::count(worlds[world].begin(), worlds[world].end(), ExplosionStart));
}

TEST_F(Linking, DisagreementsExplodeAloneOrWithTheirNeighbours) {
    enum Blast { None, Single, Area };
    struct {
        Cell a, b, c;
        Blast blast;
    } const cases[] = {
        {Player, Player, Player, None},
        {Barrier, Barrier, Barrier, None},
        {Cord, Cord, Cord, None},
        {Player, Empty, Empty, Single},
        {MoverUp, Player, MoverDown, Single},
        {MoverLeft, Cord, FallingRock, Single},
        {250, 248, Earth | Player, Single},
        {Cord, Empty, Empty, Area},
        {Rock, Earth | Rock, Rock, Area},
        {MoverRight, Earth | MoverRight, Rock, Area},
        {Barrier, Empty, Empty, Area},
    };
    for (const auto& c : cases) {
        SetUp();
        Cell values[] = {c.a, c.b, c.c};
        for (int w = 0; w < worldCount; ++w) worlds[w][centre] = values[w];
        explodeDifferences();
        for (int w = 0; w < worldCount; ++w) {
            Cell expected =
                c.blast == None || !isDestructible(values[w]) ? values[w] : ExplosionStart;
            EXPECT_EQ(int(worlds[w][centre]), int(expected))
                << int(c.a) << " " << int(c.b) << " " << int(c.c) << " world " << w;
            int neighbours = burningCells(w) - (worlds[w][centre] == ExplosionStart);
            EXPECT_EQ(neighbours, c.blast == Area ? 8 : 0);
        }
        EXPECT_EQ(explosionEnvelope != 0, c.blast == Area);
    }
}

// An area explosion makes the cells after it agree, but a cord it spares
// still differs and blows up its own neighbours in turn.
TEST_F(Linking, SparedCordsCarryTheExplosionOn) {
    place(0, {{0, Cord}, {right, Cord}});
    for (int w = 0; w < worldCount; ++w) place(w, {{right * 3, Rock}});
    explodeDifferences();
    EXPECT_EQ(at(0, right), Cord);
    for (int w = 0; w < worldCount; ++w) {
        EXPECT_EQ(at(w, right * 2), ExplosionStart) << w; // only the second blast reaches it
        EXPECT_EQ(at(w, right * 3), Rock) << w;
    }
}

TEST_F(Linking, AnyPlayerKindCountsAsAFigureLeft) {
    EXPECT_FALSE(findAnyPlayer());
    for (Cell v : {Player, Cell(Earth | Player), Cell(34), Cell(242)}) {
        worlds[2][cellCount - 1] = v;
        EXPECT_TRUE(findAnyPlayer()) << int(v);
    }
}

TEST_F(Linking, ScoreRaisesTheHighScoreOnlyWhenPassed) {
    cordsLinked = 4;
    highScore = 10;
    scoreLink();
    EXPECT_EQ(cordsLinked, 5);
    EXPECT_EQ(highScore, 10);
    EXPECT_EQ(chimeEnvelope, 0x10000);
    cordsLinked = 10;
    scoreLink();
    EXPECT_EQ(cordsLinked, 11);
    EXPECT_EQ(highScore, 11);
}

// How many random draws the action took: where its following draws show up
// in the generator's sequence from the same seed.
int drawsTakenBy(void (*action)()) {
    constexpr int probe = 4;
    seedRandom(99);
    action();
    std::array<int, probe> after{};
    for (int& v : after) v = nextRandom();
    seedRandom(99);
    std::array<int, 2000> sequence{};
    for (int& v : sequence) v = nextRandom();
    for (int n = 0; n + probe <= int(sequence.size()); ++n) {
        if (std::equal(after.begin(), after.end(), sequence.begin() + n)) return n;
    }
    return -1;
}

// On empty worlds every placement passes, so the draws show what each level
// adds: rocks, two draws per mover, drift copies and stray cords.
TEST_F(Linking, EachLevelAddsItsHazards) {
    struct {
        std::int32_t linksBefore;
        int draws;
    } const cases[] = {
        {0, 256 + 2 * 2 + 24},  {1, 256 + 2 * 2 + 24},   {2, 256 + 2 * 4},
        {4, 256 + 2 * 8},       {6, 256 + 2 * 16},       {7, 256 + 2 * 16},
        {8, 256 + 2 * 32 + 32}, {40, 256 + 2 * 32 + 32},
    };
    for (const auto& c : cases) {
        SetUp();
        cordsLinked = c.linksBefore;
        EXPECT_EQ(drawsTakenBy([] {
                      std::int32_t links = cordsLinked;
                      scoreLink();
                      cordsLinked = links;
                  }),
                  c.draws)
            << "after " << c.linksBefore << " links";
    }
}

// World 0 alone decides; a failed mover place draws no heading.
TEST_F(Linking, NothingIsPlacedWhereWorldZeroHoldsTheFigureACordOrASolidCell) {
    constexpr Cell refused[] = {Player, Earth | Player, Cord, Earth | Cord, 32, Barrier, 250};
    for (int i = 0; i < cellCount; ++i) worlds[0][i] = refused[i % 7];
    cordsLinked = 5;
    WorldSet before = worlds;
    EXPECT_EQ(drawsTakenBy([] {
                  cordsLinked = 5;
                  scoreLink();
              }),
              256 + 8);
    EXPECT_EQ(worlds, before);
}

TEST_F(Linking, PlacementsOverwriteTheOtherWorldsSilently) {
    worlds[0].fill(Earth);
    worlds[1].fill(Player);
    worlds[2].fill(Barrier);
    cordsLinked = 3;
    scoreLink();
    int placed = 0;
    for (int i = 0; i < cellCount; ++i) {
        if (worlds[0][i] == Earth) {
            EXPECT_EQ(worlds[1][i], Player);
            EXPECT_EQ(worlds[2][i], Barrier);
            continue;
        }
        ++placed;
        EXPECT_TRUE(worlds[0][i] == Rock || holdsMover(worlds[0][i])) << int(worlds[0][i]);
        EXPECT_EQ(worlds[1][i], worlds[0][i]);
        EXPECT_EQ(worlds[2][i], worlds[0][i]);
    }
    EXPECT_GT(placed, 200);
    EXPECT_EQ(explosionEnvelope, 0);
}

// Solid everywhere so nothing else is placed: the first two links scatter
// cords over anything, at each world's own places; later ones do not.
TEST_F(Linking, StrayCordsComeWithTheFirstTwoLinksOnly) {
    for (std::int32_t links : {0, 1, 2}) {
        for (World& cells : worlds) cells.fill(Barrier);
        cordsLinked = links;
        seedRandom(5 + links);
        scoreLink();
        for (int w = 0; w < worldCount; ++w) {
            int cords = int(std::count(worlds[w].begin(), worlds[w].end(), Cord));
            int barriers = int(std::count(worlds[w].begin(), worlds[w].end(), Barrier));
            EXPECT_EQ(cords + barriers, cellCount);
            if (links < 2) {
                EXPECT_GE(cords, 6) << "world " << w << " after link " << links + 1;
                EXPECT_LE(cords, 8);
            } else {
                EXPECT_EQ(cords, 0);
            }
        }
        if (links < 2) {
            EXPECT_NE(worlds[0], worlds[1]);
        }
    }
}

// From the ninth link on, a few whole values are copied between random cells
// of random worlds.
TEST_F(Linking, DriftCopiesWholeValuesFromTheNinthLinkOn) {
    for (std::int32_t links : {7, 8, 12}) {
        worlds[0].fill(Barrier);
        worlds[1].fill(200);
        worlds[2].fill(ExplosionLast);
        const WorldSet before = worlds;
        cordsLinked = links;
        seedRandom(11);
        scoreLink();
        int changed = 0;
        for (int w = 0; w < worldCount; ++w) {
            for (int i = 0; i < cellCount; ++i) {
                if (worlds[w][i] == before[w][i]) continue;
                ++changed;
                Cell v = worlds[w][i];
                EXPECT_TRUE(v == Barrier || v == 200 || v == ExplosionLast) << int(v);
            }
        }
        if (links < 8) {
            EXPECT_EQ(changed, 0);
        } else {
            EXPECT_GE(changed, 1) << "after " << links << " links";
            EXPECT_LE(changed, 8);
        }
    }
}

} // namespace
} // namespace zorv::testing
