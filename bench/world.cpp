// The worlds' hot paths: a new game, a simulation step on a busy world and a
// move step that pushes.
#include "world/world.hpp"

#include "common/common.hpp"

#include <SDL_keysym.h>
#include <array>
#include <benchmark/benchmark.h>

namespace {

std::array<std::uint8_t, zorv::keyCount> keys{};

void holdRight() {
    keys.fill(0);
    keys[SDLK_RIGHT] = 1;
    zorv::keyState = keys.data();
}

int figureCell() {
    const zorv::World& cells = zorv::worlds[zorv::currentWorld];
    for (int i = 0; i < zorv::cellCount; ++i) {
        if (zorv::holdsPlayer(cells[i])) return i;
    }
    return -1;
}

bool nearRing(int cell) {
    int row = cell / zorv::worldSide;
    int column = cell % zorv::worldSide;
    return row < 2 || row > zorv::worldSide - 3 || column < 2 || column > zorv::worldSide - 4;
}

// Pushes a cord to the right into line in all three worlds; false when the
// figure is gone or too near the ring.
bool linkAtFigure() {
    int figure = figureCell();
    if (figure < 0 || nearRing(figure)) return false;
    for (zorv::World& cells : zorv::worlds) {
        cells[figure + 1] = zorv::Cord;
        cells[figure + 2] = zorv::holdsPlayer(cells[figure]) ? zorv::Empty : zorv::Cord;
    }
    zorv::movePlayer();
    return true;
}

// A seeded game after nine scored links, a few steps apart: movers, falling
// rocks and the ninth link's explosions in all three worlds.
zorv::WorldSet busyWorlds() {
    holdRight();
    zorv::currentWorld = 0;
    for (std::uint32_t seed = 1;; ++seed) {
        zorv::seedRandom(seed);
        zorv::newGame();
        zorv::gameState = zorv::Playing;
        while (zorv::cordsLinked < 9 && linkAtFigure()) {
            if (zorv::cordsLinked == 9) return zorv::worlds;
            for (int n = 0; n < 12; ++n) zorv::simulateStep();
        }
    }
}

void BM_NewGame(benchmark::State& state) {
    zorv::seedRandom(1);
    for (auto _ : state) zorv::newGame();
}
BENCHMARK(BM_NewGame)->Unit(benchmark::kMillisecond);

// Restoring the busy worlds takes a copy of 12 KB per step, a few hundred
// nanoseconds of the measure.
void BM_SimulateStepBusy(benchmark::State& state) {
    const zorv::WorldSet busy = busyWorlds();
    zorv::gameState = zorv::Playing;
    for (auto _ : state) {
        zorv::worlds = busy;
        zorv::simulateStep();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SimulateStepBusy)->Unit(benchmark::kMicrosecond);

// A new game's figure pushes a rock to the right in all three worlds; the
// three cells are put back before every step.
void BM_MovePlayerPush(benchmark::State& state) {
    zorv::seedRandom(1);
    zorv::newGame();
    zorv::gameState = zorv::Playing;
    zorv::currentWorld = 0;
    holdRight();
    const int figure = figureCell();
    for (auto _ : state) {
        for (zorv::World& cells : zorv::worlds) {
            cells[figure] = zorv::Earth | zorv::Player;
            cells[figure + 1] = zorv::Rock;
            cells[figure + 2] = zorv::Empty;
        }
        zorv::movePlayer();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MovePlayerPush)->Unit(benchmark::kMicrosecond);

} // namespace
