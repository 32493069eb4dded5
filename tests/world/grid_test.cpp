#include "world/world.hpp"

#include <gtest/gtest.h>

namespace zorv {
namespace {

struct NeighbourCase {
    int index, offset, expected;
};

TEST(Grid, NeighboursWrapAroundOneRingOfCells) {
    const NeighbourCase cases[] = {
        {0, stepLeft, 4095},         // left of the first cell is the last
        {4095, stepRight, 0},        // and back
        {63, stepRight, 64},         // column 63 runs on into the next row
        {64, stepLeft, 63},          // column 0 looks back into the row above
        {5, stepUp, 4096 - 64 + 5},  // above row 0 is row 63
        {4032 + 7, stepDown, 7},     // below row 63 is row 0
        {0, -65, 4095 - 64},         // up-left of the first cell
        {4095, 65, 64},              // down-right of the last
        {4095, 63, 62},              // down-left of the last
        {2 * 64 + 10, -63, 64 + 11}, // up-right, inside
        {3055, stepUp, 2991},        // the cell above the start
    };
    for (const NeighbourCase& c : cases)
        EXPECT_EQ(neighbour(c.index, c.offset), c.expected) << c.index << " + " << c.offset;
}

// Every value 0..255 against the tests the rules apply, checked on the
// values the rules place and the odd ones that drift and pushes produce.
TEST(Grid, ValueTests) {
    for (int v = 0; v < 256; ++v) {
        const Cell c = static_cast<Cell>(v);
        EXPECT_EQ(kindOf(c) | terrainOf(c), c);
        EXPECT_EQ(isExplosion(c), v >= 240) << v;
        EXPECT_EQ(isFree(c), v == 0) << v;
    }
    // Cords, the barrier and everything from 32 up survive explosions.
    for (Cell v : {Cell{0}, Earth, Cell{2}, Cell{18}, Rock, Cell{20}, MoverRight, Cell{26},
                   FallingRock, Cell{27}, Cell{1}, Cell{17}})
        EXPECT_TRUE(isDestructible(v)) << int{v};
    for (Cell v : {Cord, Cell{19}, Barrier, Cell{32}, Cell{34}, Cell{36}, ExplosionStart, Cell{242},
                   ExplosionLast})
        EXPECT_FALSE(isDestructible(v)) << int{v};
    // New hazards avoid the figure and cords as well.
    EXPECT_TRUE(mayTakeNewObject(Earth));
    EXPECT_TRUE(mayTakeNewObject(Cell{20}));
    for (Cell v : {Player, Cell{18}, Cord, Cell{19}, Barrier, Cell{243}})
        EXPECT_FALSE(mayTakeNewObject(v)) << int{v};
    // Earth holds no object but is not free ground.
    EXPECT_TRUE(holdsNoObject(Earth));
    EXPECT_TRUE(holdsNoObject(Cell{32}));
    EXPECT_TRUE(holdsNoObject(Cell{240}));
    EXPECT_FALSE(isFree(Earth));
    EXPECT_TRUE(holdsPlayer(Cell{34}));
    EXPECT_TRUE(holdsPlayer(Cell{242}));
    EXPECT_TRUE(looksLikeBarrier(Cell{245}));
    EXPECT_TRUE(mayTakeCord(Cell{31}));
    EXPECT_FALSE(mayTakeCord(Cell{32}));
    EXPECT_FALSE(mayStepInto(Barrier));
}

} // namespace
} // namespace zorv
