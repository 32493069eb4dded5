#include "common/common.hpp"
#include "sound/sound.hpp"

namespace zorv {

std::array<std::atomic<std::int16_t>, noiseTableSize> noiseTable{};
std::uint32_t noiseTableSeed = 0;

namespace {
constexpr int smoothingPasses = 64;

// The table is built here and then copied into the one the audio thread
// reads, so the smoothing runs on plain memory at full speed.
std::array<std::int16_t, noiseTableSize> building{};

std::int16_t smoothed(std::int32_t a, std::int32_t b, std::int32_t c) {
    return static_cast<std::int16_t>((a + 2 * b + c) / 4);
}

// Rising remainders of a running sum of random draws: noise whose range widens
// along the table.
void drawRawNoise() {
    std::int32_t sum = 0;
    std::int32_t modulus = 1;
    for (std::int16_t& entry : building) {
        entry = static_cast<std::int16_t>(static_cast<std::uint16_t>(sum % modulus));
        sum += nextRandom() & 0xFFF;
        modulus += 888;
    }
}

// In place, ascending: the last two entries already see this pass's new
// entries 0 and 1 across the wrap.
ZORV_VECTOR_LOOP(smoothOnce, (), ()) {
    std::int16_t* n = building.data();
    constexpr int last = noiseTableSize - 1;
    for (int j = 0; j < last - 1; ++j) n[j] = smoothed(n[j], n[j + 1], n[j + 2]);
    n[last - 1] = smoothed(n[last - 1], n[last], n[0]);
    n[last] = smoothed(n[last], n[0], n[1]);
}
} // namespace

void generateNoiseTable() {
    noiseTableSeed = randomGeneratorState();
    drawRawNoise();
    for (int pass = 0; pass < smoothingPasses; ++pass) smoothOnce();
    for (int i = 0; i < noiseTableSize; ++i)
        noiseTable[i].store(building[i], std::memory_order_relaxed);
    if (soundRelay.noiseTableRebuilt != nullptr) soundRelay.noiseTableRebuilt();
}

} // namespace zorv
