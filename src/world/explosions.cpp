// The two ways an explosion starts: alone in one cell, or across the 3x3
// block around a cell with the bang of the explosion sound.
#include "common/common.hpp"
#include "sound/sound.hpp"
#include "world/world.hpp"

#include <array>

namespace zorv {

namespace {

// Steps to the nine cells of the block around a cell, row above first.
// clang-format off
constexpr std::array<int, 9> blockOffsets{
    stepUp + stepLeft,   stepUp,   stepUp + stepRight,
    stepLeft,            0,        stepRight,
    stepDown + stepLeft, stepDown, stepDown + stepRight,
};
// clang-format on
static_assert(blockOffsets.size() == 9);

constexpr std::int32_t loudBang = 0xFFFF;
constexpr std::int32_t quietBang = 0x8000;

void startExplosion(Cell& cell) {
    if (isDestructible(cell)) cell = ExplosionStart;
}

// The shown world always restarts the loud bang; another world is heard only
// when nothing is banging already. A latched currentWorld matches no world.
void soundBang(int world) {
    if (world == currentWorld.load(std::memory_order_relaxed)) {
        startEffect(explosionEnvelope, loudBang);
        return;
    }
    startEffectIfSilent(explosionEnvelope, quietBang);
}

} // namespace

void explodeCell(int world, int cell) { startExplosion(worlds[world][neighbour(cell, 0)]); }

void explodeArea(int world, int cell) {
    World& cells = worlds[world];
    for (int offset : blockOffsets) startExplosion(cells[neighbour(cell, offset)]);
    soundBang(world);
}

} // namespace zorv
