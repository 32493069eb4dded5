// The frames the game draws most: the world view in the middle of a game,
// the switch static and a title frame. Judged against BM_MemsetFrame.
#include "render/render.hpp"

#include "common/common.hpp"
#include "world/world.hpp"

#include <array>
#include <benchmark/benchmark.h>

namespace {

std::array<std::uint32_t, zorv::screenPixels> viewFrame{};

int cellAt(int row, int column) { return row * zorv::worldSide + column; }

// A seeded new game, seen from the start cell, with what a game has after a
// few links: movers in every heading, cells on which the worlds disagree and
// an explosion burning beside the figure.
void prepareMidGame() {
    zorv::framePixels = viewFrame.data();
    zorv::seedRandom(2024);
    zorv::generateBackground();
    zorv::newGame();
    zorv::cameraX = zorv::cameraTargetX;
    zorv::cameraY = zorv::cameraTargetY;
    zorv::currentWorld = 0;
    zorv::gameState = zorv::GameState::Playing;
    zorv::cordsLinked = 3;
    for (int n = 0; n < 24; ++n) {
        const int i = zorv::nextRandom() & (zorv::cellCount - 1);
        for (zorv::World& w : zorv::worlds)
            w[static_cast<std::size_t>(i)] = static_cast<zorv::Cell>(zorv::MoverRight + (n & 3));
    }
    for (int n = 0; n < 40; ++n) {
        const int i = cellAt(39 + (zorv::nextRandom() & 15), 37 + (zorv::nextRandom() & 15));
        zorv::worlds[1 + (n & 1)][static_cast<std::size_t>(i)] =
            static_cast<zorv::Cell>(zorv::nextRandom() & 31);
    }
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc)
            for (zorv::World& w : zorv::worlds)
                w[static_cast<std::size_t>(cellAt(44 + dr, 50 + dc))] =
                    static_cast<zorv::Cell>(zorv::ExplosionStart + 3 + dr + dc);
}

void BM_DrawWorldViewMidGame(benchmark::State& state) {
    prepareMidGame();
    for (auto _ : state) {
        ++zorv::tickCount;
        zorv::drawWorldView();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawWorldViewMidGame);

void BM_DrawSwitchStatic(benchmark::State& state) {
    zorv::framePixels = viewFrame.data();
    zorv::currentWorld = 17;
    for (auto _ : state) {
        zorv::drawSwitchStatic();
        benchmark::ClobberMemory();
    }
    zorv::currentWorld = 0;
}
BENCHMARK(BM_DrawSwitchStatic);

// The title over the drifting worlds, on the page with the four example cords.
void BM_TitleFrameWithCords(benchmark::State& state) {
    prepareMidGame();
    zorv::gameState = zorv::GameState::Title;
    for (auto _ : state) {
        zorv::tickCount = 300;
        zorv::drawWorldView();
        zorv::drawTitlePage();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TitleFrameWithCords);

} // namespace
