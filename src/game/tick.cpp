#include "common/common.hpp"
#include "game/game.hpp"
#include "render/render.hpp"
#include "world/world.hpp"

namespace zorv {

std::uint32_t framesPresented = 0;
std::uint32_t ticksRun = 0;

namespace {
void countTick() {
    tickCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(tickCount) + 1u);
    ++ticksRun;
}
} // namespace

void gameTick() {
    easeCamera();
    if (gameState == Title) return;
    if ((tickCount & 3) != 0) return;
    handleInput();
    simulateStep();
}

std::uint32_t catchUp(std::uint32_t next, ClockReading clock) {
    while (isPast(clock(), next)) {
        countTick();
        next += tickLength;
        gameTick();
    }
    return next;
}

std::uint32_t pacingSleep(std::uint32_t next, ClockReading clock) {
    if (!isPast(next + tickLength, clock())) return 0;
    // Waking just after the tick falls due leaves the whole tick for the
    // frame that the next pass draws before running it.
    const auto remaining = static_cast<std::int32_t>(next + tickLength / 2 - clock());
    return remaining > 0 ? static_cast<std::uint32_t>(remaining) : 0;
}

} // namespace zorv
