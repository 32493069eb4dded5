// The synthesiser as a module of its own for the page's audio worklet: the
// same synthesise, with its noise table and envelopes, behind a handful of
// functions that the processor (worklet.js) calls on the browser's audio
// thread. Built standalone, with no imports, so the processor instantiates it
// without emscripten's loader. Not part of the game's library.
#include "common/common.hpp"
#include "sound/sound.hpp"

#include <array>
#include <atomic>
#include <cstdint>

using namespace zorv;

namespace {
// The most frames the processor asks for at once: a render quantum, stretched
// where the browser plays at a rate lower than the game's.
constexpr int longestRender = 1024;
constexpr float fullScale = 32768.0f;

std::array<std::int16_t, longestRender> samples{};
std::array<float, longestRender> floats{};
// The sound's clock and envelopes, for the processor to report.
std::array<std::int32_t, 4> state{};

// The processor writes a new table straight into this memory as plain
// 16-bit values, which only works if the atomic entries are exactly that.
static_assert(sizeof(std::atomic<std::int16_t>) == sizeof(std::int16_t));
static_assert(std::atomic<std::int16_t>::is_always_lock_free);

std::atomic<std::int32_t>* envelopeOf(int effect) {
    switch (effect) {
    case 0:
        return &explosionEnvelope;
    case 1:
        return &rumbleEnvelope;
    case 2:
        return &chimeEnvelope;
    default:
        return nullptr;
    }
}
} // namespace

extern "C" {

// Makes the next frames of sound (clamped to what fits) and returns where
// they are, as floats in -1..1.
float* render(int frames) {
    if (frames > longestRender) frames = longestRender;
    if (frames <= 0) return floats.data();
    synthesise(nullptr, reinterpret_cast<std::uint8_t*>(samples.data()), 2 * frames);
    for (int i = 0; i < frames; ++i)
        floats[static_cast<std::size_t>(i)] = samples[static_cast<std::size_t>(i)] / fullScale;
    return floats.data();
}

void setWorld(std::int32_t world) { currentWorld.store(world, std::memory_order_relaxed); }

void setMusic(std::int32_t on) { musicOn.store(on, std::memory_order_relaxed); }

// effect: 0 explosion, 1 rumble, 2 chime, as the page numbers them.
void storeEnvelope(int effect, std::int32_t start) {
    if (auto* envelope = envelopeOf(effect)) envelope->store(start);
}

// The desktop's compare-and-set: a quiet bang only where none is sounding.
void startEnvelopeIfSilent(int effect, std::int32_t start) {
    std::int32_t silent = 0;
    if (auto* envelope = envelopeOf(effect)) envelope->compare_exchange_strong(silent, start);
}

// A restored run's sound goes on from its sample clock.
void setClock(std::int32_t clock) { sampleClock.store(clock, std::memory_order_relaxed); }

// Where the sound has got to: the clock and the three envelopes, as 32-bit
// words.
std::int32_t* soundState() {
    state = {sampleClock.load(), explosionEnvelope.load(), rumbleEnvelope.load(),
             chimeEnvelope.load()};
    return state.data();
}

// Where the noise table's 65,536 entries lie, for the processor to overwrite.
std::int16_t* noiseTableEntries() { return reinterpret_cast<std::int16_t*>(noiseTable.data()); }
}
