// Which cells an explosion takes and which bang the player hears.
#include "fixture.hpp"

namespace zorv::testing {
namespace {

using Explosions = WorldTest;

// Plain values explode up to 31 and stay from 32 on, and a cord keeps its cell even when combined
// with earth. A cell already in its last explosion phase is not set back to the first.
TEST_F(Explosions, SpareCordsSolidCellsAndRunningPhases) {
    struct {
        Cell before;
        Cell after;
    } const cases[] = {
        {Empty, ExplosionStart},
        {Earth, ExplosionStart},
        {Player, ExplosionStart},
        {Earth | Rock, ExplosionStart},
        {1, ExplosionStart},
        {31, ExplosionStart},
        {Cord, Cord},
        {Earth | Cord, Earth | Cord},
        {32, 32},
        {Barrier, Barrier},
        {34, 34},
        {239, 239},
        {240, 240},
        {250, 250},
        {ExplosionLast, ExplosionLast},
    };
    for (const auto& c : cases) {
        worlds[1][centre] = c.before;
        explodeCell(1, centre);
        // The casts make a failure print cell values as numbers.
        EXPECT_EQ(int(worlds[1][centre]), int(c.after)) << "value " << int(c.before);
    }
}

// Cell 0 has neighbours before the start of the array, and these wrap by index: offset -65 lands
// on cellCount - 65, and the left neighbour is the very last cell, not the end of the first row.
TEST_F(Explosions, AreaTakesTheNineCellsAroundWrappingAtTheCorner) {
    explodeArea(2, 0);
    const int block[] = {
        cellCount - 65, cellCount - 64, cellCount - 63, cellCount - 1, 0, 1, 63, 64, 65};
    // Counting over the whole world shows that nothing beyond the block listed above caught fire.
    int burning = 0;
    for (int i = 0; i < cellCount; ++i) burning += worlds[2][i] == ExplosionStart;
    EXPECT_EQ(burning, 9);
    for (int i : block) EXPECT_EQ(worlds[2][i], ExplosionStart) << i;
    expectOnly(0, {});
}

// The fixture sets the envelope to 0, so any start would show here.
TEST_F(Explosions, CellExplosionIsSilent) {
    explodeCell(0, centre);
    EXPECT_EQ(explosionEnvelope, 0);
}

TEST_F(Explosions, AreaBangIsLoudInTheShownWorldAndQuietOnlyOverSilence) {
    struct {
        std::int32_t shown;
        int world;
        std::int32_t envelopeBefore;
        std::int32_t envelopeAfter;
    } const cases[] = {
        {0, 0, 0, 0xFFFF},  {2, 2, 1234, 0xFFFF}, // the shown world restarts it
        {0, 1, 0, 0x8000},  {1, 2, 1234, 1234},   // another world only over silence
        {16, 0, 0, 0x8000}, {17, 1, 99, 99},      // while switching, no world is shown
    };
    for (const auto& c : cases) {
        // The shown value must equal the world number for the loud bang: 17 does not equal 1, so a
        // bang in world 1 leaves the envelope at 99.
        currentWorld = c.shown;
        explosionEnvelope = c.envelopeBefore;
        explodeArea(c.world, centre);
        EXPECT_EQ(explosionEnvelope, c.envelopeAfter)
            << "shown " << c.shown << " world " << c.world;
    }
}

} // namespace
} // namespace zorv::testing
