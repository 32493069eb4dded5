// A new game: the worlds it makes and the values it resets and keeps.
#include "fixture.hpp"

#include <algorithm>

namespace zorv::testing {
namespace {

// Row 47, column 47 is index 47 * 64 + 47 = 3055 in the row-major grid.
constexpr int startCell = cellAt(47, 47);

// Splits the index back into row and column; index 4039, for instance, is row 63, column 7 and so
// on the ring.
bool onRing(int i) {
    int row = i / worldSide;
    int column = i % worldSide;
    return row == 0 || row == worldSide - 1 || column == 0 || column == worldSide - 1;
}

using Generation = WorldTest;

TEST_F(Generation, ResetsThePerGameValuesAndKeepsTheRest) {
    // Each value set here differs from what a reset would leave, so a kept value can be told from
    // a cleared one.
    currentWorld = 2;
    playerMissing = 1;
    facing = 3;
    cordsLinked = 4;
    highScore = 7;
    cameraX = 55;
    cameraY = -9;
    tickCount = 12;
    gameState = Title;
    explosionEnvelope = 5;
    rumbleEnvelope = 6;
    chimeEnvelope = 7;
    newGame();
    EXPECT_EQ(cordsLinked, 0);
    EXPECT_EQ(cameraX, 0);
    EXPECT_EQ(cameraY, 0);
    // The target follows from the start cell: 336 - 32 * 47 = -1168 across and 264 - 32 * 47 =
    // -1240 down.
    EXPECT_EQ(cameraTargetX, -1168);
    EXPECT_EQ(cameraTargetY, -1240);
    EXPECT_EQ(currentWorld, 2);
    EXPECT_EQ(playerMissing, 1);
    EXPECT_EQ(facing, 3);
    EXPECT_EQ(highScore, 7);
    EXPECT_EQ(tickCount, 12);
    EXPECT_EQ(gameState, Title);
    EXPECT_EQ(explosionEnvelope, 5);
    EXPECT_EQ(rumbleEnvelope, 6);
    EXPECT_EQ(chimeEnvelope, 7);
}

// The camera targets of a new game are those the first move step sets.
TEST_F(Generation, CameraTargetsMatchTheFirstMoveStep) {
    newGame();
    std::int32_t x = cameraTargetX;
    std::int32_t y = cameraTargetY;
    movePlayer();
    EXPECT_EQ(cameraTargetX, x);
    EXPECT_EQ(cameraTargetY, y);
    // Without a figure movePlayer leaves the targets alone and the two checks above would pass for
    // nothing, so this proves it found one.
    EXPECT_EQ(playerMissing, 0);
}

// Noise table, terrain, rocks and two draws per cord attempt, nothing more.
TEST_F(Generation, DrawsItsNumbersInOneFixedRun) {
    seedRandom(3);
    newGame();
    int next = nextRandom();
    seedRandom(3);
    // That is 70240 draws, the last 96 being 16 cord attempts in each of three worlds; the draw
    // after them must equal the one that followed newGame.
    for (int n = 0; n < 65536 + 4096 + 512 + 3 * 16 * 2; ++n) nextRandom();
    EXPECT_EQ(nextRandom(), next);
}

class NewWorlds : public WorldTest, public ::testing::WithParamInterface<std::uint32_t> {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Seeding has to come before newGame, which draws from the generator.
        seedRandom(GetParam());
        newGame();
    }
};

TEST_P(NewWorlds, StartRingAndCellValuesAreThoseOfANewGame) {
    constexpr Cell made[] = {Empty, Earth, Rock, Earth | Rock, Cord, Earth | Cord, Barrier};
    for (int w = 0; w < worldCount; ++w) {
        const World& cells = worlds[w];
        EXPECT_EQ(cells[startCell], Earth | Player);
        EXPECT_EQ(cells[startCell + stepUp], Earth);
        for (int i = 0; i < cellCount; ++i) {
            // The start cell holds the figure, a value the list of made cells leaves out.
            if (i == startCell) continue;
            if (onRing(i)) {
                ASSERT_EQ(cells[i], Barrier) << "world " << w << " cell " << i;
            } else {
                ASSERT_NE(std::find(std::begin(made), std::end(made), cells[i]), std::end(made))
                    << int(cells[i]);
                ASSERT_NE(cells[i], Barrier);
            }
        }
        int cords = int(std::count_if(cells.begin(), cells.end(), holdsCord));
        // Each world gets 16 attempts, so 16 is the ceiling; the lower bound leaves room for
        // attempts that place no new cord.
        EXPECT_GE(cords, 8) << "world " << w;
        EXPECT_LE(cords, 16) << "world " << w;
    }
}

// Earth, rocks, ring and start are shared; only the cords differ, and a cord
// keeps the terrain of the cell it replaced.
TEST_P(NewWorlds, DifferOnlyWhereCordsAre) {
    int differences = 0;
    for (int i = 0; i < cellCount; ++i) {
        Cell a = worlds[0][i];
        Cell b = worlds[1][i];
        Cell c = worlds[2][i];
        if (a == b && b == c) continue;
        ++differences;
        EXPECT_TRUE(holdsCord(a) || holdsCord(b) || holdsCord(c)) << i;
        EXPECT_EQ(terrainOf(a), terrainOf(b)) << i;
        EXPECT_EQ(terrainOf(b), terrainOf(c)) << i;
    }
    // Keeps the loop from passing merely because the three worlds are identical.
    EXPECT_GT(differences, 0);
}

TEST_P(NewWorlds, EarthCoversAboutThreeEighthsOfTheInside) {
    int earth = 0;
    // terrainOf drops the object, so earth under a rock or cord counts too; world 0 can speak for
    // all since terrain is shared.
    for (int i = 0; i < cellCount; ++i) earth += !onRing(i) && terrainOf(worlds[0][i]) == Earth;
    // Of 3844 inside cells, 1288 to 1595 may be earth.
    EXPECT_NEAR(earth / double(62 * 62), 6.0 / 16, 0.04);
}

// The seed becomes part of the test name, so a failure shows which one to rerun.
INSTANTIATE_TEST_SUITE_P(Seeds, NewWorlds, ::testing::Values(1u, 2u, 77u, 4096u, 123456789u),
                         ::testing::PrintToStringParamName());

} // namespace
} // namespace zorv::testing
