#include "common/common.hpp"
#include "sound/sound.hpp"

#include <cstring>

namespace zorv {

std::atomic<std::int32_t> sampleClock{0};
std::atomic<std::int32_t> explosionEnvelope{0};
std::atomic<std::int32_t> rumbleEnvelope{0};
std::atomic<std::int32_t> chimeEnvelope{0};

namespace {
// The formulas are 32-bit two's-complement: products wrap. Multiplying as
// unsigned and converting back gives exactly that without signed overflow.
std::int32_t wrappingProduct(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

std::int32_t noiseAt(std::int32_t envelope) {
    return noiseTable[static_cast<std::uint32_t>(envelope) & 0xFFFFu].load(
        std::memory_order_relaxed);
}

// The music of one sample: a bit pattern of the clock, whose pitch follows the
// shown world, or a harsher one while the world switch is held.
std::int32_t music(std::int32_t t, std::int32_t world, std::int32_t f) {
    std::int32_t v;
    if (world <= 15) {
        v = (((t >> 12) | (t >> 8)) & f) | (t >> 2);
    } else {
        v = wrappingProduct(t, (t >> 6) | (t >> 3));
    }
    return (v & 0x1F50) * 2 - 8192;
}

std::int32_t explosion(std::int32_t x) { return wrappingProduct(x, noiseAt(x)) / 50000; }

std::int32_t rumble(std::int32_t r) { return wrappingProduct(r, noiseAt(r)) / 70000; }

std::int32_t chime(std::int32_t c) {
    std::int32_t k = ((c >> 6) | (c >> 15)) & 0x7B;
    k = wrappingProduct(k, wrappingProduct(4, c)) & 0x1F50;
    return wrappingProduct(k - 4096, c) / 32768;
}

std::int16_t clipToSample(std::int32_t s) {
    if (s < -32768) return -32768;
    if (s > 32767) return 32767;
    return static_cast<std::int16_t>(s);
}

// Writes the counted-down envelope back unless the game thread started the
// effect anew during the buffer: then its start value wins.
void writeBack(std::atomic<std::int32_t>& envelope, std::int32_t atStart, std::int32_t now) {
    if (now != atStart) envelope.compare_exchange_strong(atStart, now);
}
} // namespace

void synthesise(void* /*userData*/, std::uint8_t* stream, int byteLength) {
    const std::int32_t clockAtStart = sampleClock.load(std::memory_order_relaxed);
    const std::int32_t world = currentWorld.load(std::memory_order_relaxed);
    const std::int32_t musicPlays = musicOn.load(std::memory_order_relaxed);
    const std::int32_t x0 = explosionEnvelope.load();
    const std::int32_t r0 = rumbleEnvelope.load();
    const std::int32_t c0 = chimeEnvelope.load();

    const int samples = byteLength >> 1;
    const std::int32_t step = 4 * world + 16;
    std::int32_t t = clockAtStart;
    std::int32_t f = wrappingProduct(step, t);
    std::int32_t x = x0, r = r0, c = c0;

    for (int n = 0; n < samples; ++n) {
        const std::int32_t m = musicPlays != 0 ? music(t, world, f) : 0;
        std::int32_t s = 0;
        if (x > 0) s = explosion(x--);
        if (r > 0) s += rumble(r--);
        if (c > 0) s += chime(c--);
        const std::int16_t sample = clipToSample(m + s);
        std::memcpy(stream + 2 * n, &sample, sizeof sample);
        t = static_cast<std::int32_t>(static_cast<std::uint32_t>(t) + 1u);
        f = static_cast<std::int32_t>(static_cast<std::uint32_t>(f) +
                                      static_cast<std::uint32_t>(step));
    }

    writeBack(rumbleEnvelope, r0, r);
    writeBack(chimeEnvelope, c0, c);
    writeBack(explosionEnvelope, x0, x);
    sampleClock.store(t, std::memory_order_relaxed);
}

} // namespace zorv
