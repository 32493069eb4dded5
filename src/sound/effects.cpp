#include "sound/sound.hpp"

namespace zorv {

SoundRelay soundRelay{nullptr, nullptr};

void startEffect(std::atomic<std::int32_t>& envelope, std::int32_t start) {
    envelope.store(start, std::memory_order_relaxed);
    if (soundRelay.effectStarted != nullptr) soundRelay.effectStarted(envelope, start, false);
}

// The synthesiser's own envelope decides; where it runs apart, the relay
// hears of the start whatever this copy of the envelope holds.
void startEffectIfSilent(std::atomic<std::int32_t>& envelope, std::int32_t start) {
    std::int32_t silent = 0;
    envelope.compare_exchange_strong(silent, start, std::memory_order_relaxed);
    if (soundRelay.effectStarted != nullptr) soundRelay.effectStarted(envelope, start, true);
}

} // namespace zorv
