// The floor page's sound module: a square wave near 440 Hz at a quarter of
// full scale, behind the same functions as the game's synthesiser module, so
// that the tone takes the same worklet path as the game's sound.
#include <array>
#include <cstdint>

namespace {
constexpr int longestRender = 1024;
constexpr std::uint32_t halfPeriod = 50;
std::array<float, longestRender> floats{};
std::array<std::int16_t, 65536> unusedNoise{};
std::array<std::int32_t, 4> unusedState{};
std::uint32_t phase = 0;
} // namespace

extern "C" {
float* render(int frames) {
    for (int i = 0; i < frames && i < longestRender; ++i, ++phase)
        floats[static_cast<std::size_t>(i)] = (phase / halfPeriod) % 2 == 0 ? 0.25f : -0.25f;
    return floats.data();
}
void setWorld(std::int32_t) {}
void setMusic(std::int32_t) {}
void storeEnvelope(int, std::int32_t) {}
void startEnvelopeIfSilent(int, std::int32_t) {}
std::int16_t* noiseTableEntries() { return unusedNoise.data(); }
void setClock(std::int32_t) {}
std::int32_t* soundState() { return unusedState.data(); }
}
