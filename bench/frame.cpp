// The limit every drawing benchmark is judged against, and the primitives.
#include "common/common.hpp"
#include "render/render.hpp"
#include "shell/shell.hpp"

#include <array>
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

// Shared pixel buffer: the memset and scaling benchmarks touch it directly, while the drawing ones
// reach it through zorv::framePixels once useOwnFrame has run.
std::array<std::uint32_t, zorv::screenPixels> frame{};

// framePixels is a global that other benchmarks point at their own buffers, so each drawing
// benchmark calls this before its first draw.
void useOwnFrame() { zorv::framePixels = frame.data(); }

void BM_MemsetFrame(benchmark::State& state) {
    for (auto _ : state) {
        std::memset(frame.data(), static_cast<int>(state.iterations() & 0xFF), sizeof frame);
        // Together with the clobber below, this makes the compiler treat the written bytes as
        // observed; otherwise it could drop the memset and time an empty loop.
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemsetFrame);

// Full screen: every frame is copied into the screen's mode, scaled. Its limit
// is writing the whole screen once with memset, as a game drawing at the
// screen's own size would have to.
void fullScreenSizes(benchmark::internal::Benchmark* b) {
    b->Args({1920, 1080})->Args({2560, 1440})->Args({3840, 2160})->Args({1366, 768});
}

struct FullScreenRows {
    int width;
    int height;
    // Must stay declared after width and height, since members initialise in declaration order and
    // its length is their product: 1366x768 gives 1,049,088 words, or 4,196,352 bytes.
    std::vector<std::uint32_t> words;
    explicit FullScreenRows(const benchmark::State& state)
        : width(static_cast<int>(state.range(0))), height(static_cast<int>(state.range(1))),
          words(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {}
    std::uint8_t* rows() { return reinterpret_cast<std::uint8_t*>(words.data()); }
};

void BM_MemsetFullScreen(benchmark::State& state) {
    FullScreenRows screen(state);
    for (auto _ : state) {
        std::memset(screen.rows(), static_cast<int>(state.iterations() & 0xFF),
                    screen.words.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(screen.rows());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemsetFullScreen)->Apply(fullScreenSizes);

void BM_ScaleFrameIntoFullScreen(benchmark::State& state) {
    FullScreenRows screen(state);
    // Worked out before the loop, so only the scaling is timed.
    const zorv::PictureBox box = zorv::fullScreenBox(screen.width, screen.height);
    for (auto _ : state) {
        // The third argument is the row length in bytes, with no padding: 1920 pixels give 7680.
        zorv::scaleFrameInto(frame.data(), screen.rows(), screen.width * 4, box);
        benchmark::DoNotOptimize(screen.rows());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScaleFrameIntoFullScreen)->Apply(fullScreenSizes);

void BM_FillRectScreen(benchmark::State& state) {
    useOwnFrame();
    std::uint32_t colour = 0;
    for (auto _ : state) {
        // The colour changes on every pass, so no fill repeats the values already there.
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
    // Filled once, untimed; later passes start from whatever the previous one left.
    zorv::fillRect(0, 0, zorv::screenWidth, zorv::screenHeight, 0xFFCCCC);
    zorv::tickCount = 1;
    for (auto _ : state) {
        zorv::dimRect(0, 0, zorv::screenWidth, zorv::screenHeight);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DimRectScreen);

void BM_GenerateBackground(benchmark::State& state) {
    // Runs once per call, outside the loop, so iterations carry the generator's state on instead
    // of restarting it.
    zorv::seedRandom(1);
    for (auto _ : state) zorv::generateBackground();
}
BENCHMARK(BM_GenerateBackground)->Unit(benchmark::kMillisecond);

} // namespace
