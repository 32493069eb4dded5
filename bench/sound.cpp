// The synthesiser's hot path and the noise table that every new game rebuilds.
#include "sound/sound.hpp"

#include "common/common.hpp"

#include <array>
#include <benchmark/benchmark.h>

namespace {

void BM_GenerateNoiseTable(benchmark::State& state) {
    zorv::seedRandom(1);
    for (auto _ : state) zorv::generateNoiseTable();
}
BENCHMARK(BM_GenerateNoiseTable)->Unit(benchmark::kMillisecond);

// One 512-sample buffer with the music on and all three effects sounding.
void BM_SynthesiseEveryEffect(benchmark::State& state) {
    zorv::seedRandom(1);
    zorv::generateNoiseTable();
    zorv::musicOn = 1;
    zorv::currentWorld = 1;
    std::array<std::uint8_t, 1024> buffer{};
    for (auto _ : state) {
        zorv::explosionEnvelope = 65535;
        zorv::rumbleEnvelope = 65536;
        zorv::chimeEnvelope = 65536;
        zorv::synthesise(nullptr, buffer.data(), static_cast<int>(buffer.size()));
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_SynthesiseEveryEffect)->Unit(benchmark::kMicrosecond);

} // namespace
