// The limit every drawing benchmark is judged against, and the primitives.
#include "common/common.hpp"
#include "render/render.hpp"

#include <array>
#include <benchmark/benchmark.h>
#include <cstring>

namespace {

std::array<std::uint32_t, zorv::screenPixels> frame{};

// Drawing goes through the framePixels global, which bench/render.cpp points at its own array, so
// the drawing benchmarks here call this first.
void useOwnFrame() { zorv::framePixels = frame.data(); }

void BM_MemsetFrame(benchmark::State& state) {
    for (auto _ : state) {
        std::memset(frame.data(), static_cast<int>(state.iterations() & 0xFF), sizeof frame);
        // Lets the pointer escape so that the clobber below counts the array as read; without the
        // pair the compiler could drop the memset as a dead store.
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemsetFrame);

void BM_FillRectScreen(benchmark::State& state) {
    useOwnFrame();
    std::uint32_t colour = 0;
    for (auto _ : state) {
        zorv::fillRect(0, 0, zorv::screenWidth, zorv::screenHeight, ++colour);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillRectScreen);

void BM_DrawBackgroundScreen(benchmark::State& state) {
    useOwnFrame();
    for (auto _ : state) {
        zorv::drawBackground(0, 0, zorv::screenWidth, zorv::screenHeight);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawBackgroundScreen);

void BM_DimRectScreen(benchmark::State& state) {
    useOwnFrame();
    // Filled once, outside the timed loop, so each later pass starts from the pixels the one
    // before left.
    zorv::fillRect(0, 0, zorv::screenWidth, zorv::screenHeight, 0xFFCCCC);
    zorv::tickCount = 1;
    for (auto _ : state) {
        zorv::dimRect(0, 0, zorv::screenWidth, zorv::screenHeight);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DimRectScreen);

void BM_GenerateBackground(benchmark::State& state) {
    // Seeded before the loop, so the random sequence repeats from run to run while passes carry on
    // along it.
    zorv::seedRandom(1);
    for (auto _ : state) zorv::generateBackground();
}
BENCHMARK(BM_GenerateBackground)->Unit(benchmark::kMillisecond);

} // namespace
