#include "common/common.hpp"
#include "sound/sound.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace zorv {
namespace {

// Every test starts from silence at clock 0 with music on in the red world.
class Synthesiser : public ::testing::Test {
  protected:
    void SetUp() override {
        sampleClock = 0;
        currentWorld = 0;
        musicOn = 1;
        explosionEnvelope = rumbleEnvelope = chimeEnvelope = 0;
        for (auto& entry : noiseTable) entry = 0;
    }
    // Runs one callback of n samples and returns them.
    std::vector<std::int16_t> play(int samples) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(2 * samples));
        synthesise(nullptr, bytes.data(), 2 * samples);
        std::vector<std::int16_t> out(static_cast<std::size_t>(samples));
        std::memcpy(out.data(), bytes.data(), bytes.size());
        return out;
    }
    // The first sample with only one effect sounding, music off.
    std::int16_t firstEffectSample(std::atomic<std::int32_t>& envelope, std::int32_t start) {
        musicOn = 0;
        envelope = start;
        return play(1)[0];
    }
};

TEST_F(Synthesiser, MusicFollowsTheClockAndTheShownWorld) {
    const std::vector<std::int16_t> red = play(65);
    for (int t = 0; t < 64; ++t) ASSERT_EQ(red[t], -8192) << t;
    EXPECT_EQ(red[64], -8160);

    struct Case {
        std::int32_t world, clock, sample;
    };
    // Worked out by hand from the music's bit pattern.
    const Case cases[] = {
        {17, 64, -7040}, // the latched formula
        {16, 64, -7040},    {0, 4096, -6144},
        {1, 0x1234, -6112}, // green and blue differ in the step of the pattern
        {2, 0x1234, -6144}, {0, INT32_MIN + 64, -8160}, // past 2^31 samples shifts are arithmetic
    };
    for (const Case& c : cases) {
        SetUp();
        currentWorld = c.world;
        sampleClock = c.clock;
        EXPECT_EQ(play(1)[0], c.sample) << "world " << c.world << " clock " << c.clock;
    }
}

// One sample as the formulas give it, worked out afresh from the sample clock
// and the envelopes' values at that sample, with nothing carried over from
// the samples before.
std::int32_t wrapped(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

std::int16_t sampleAt(std::int32_t t, std::int32_t world, std::int32_t x, std::int32_t r,
                      std::int32_t c) {
    std::int32_t v;
    if (world <= 15) {
        const std::int32_t f = wrapped(std::int64_t(4 * world + 16) * t);
        v = (((t >> 12) | (t >> 8)) & f) | (t >> 2);
    } else {
        v = wrapped(std::int64_t(t) * ((t >> 6) | (t >> 3)));
    }
    std::int64_t s = (v & 0x1F50) * 2 - 8192;
    if (x > 0) s += std::int64_t(x) * noiseTable[x & 0xFFFF] / 50000;
    if (r > 0) s += std::int64_t(r) * noiseTable[r & 0xFFFF] / 70000;
    if (c > 0) {
        std::int32_t k = ((c >> 6) | (c >> 15)) & 0x7B;
        k = wrapped(std::int64_t(k) * 4 * c) & 0x1F50;
        s += std::int64_t(k - 4096) * c / 32768;
    }
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(s, -32768, 32767));
}

struct BufferCase {
    const char* what;
    std::int32_t world;
    std::int32_t clock;
};

// Buffers one after another from later clocks, each sample against the
// formulas: the clock, the world's pattern and every envelope must move on
// from sample to sample inside a buffer and from one buffer to the next.
TEST_F(Synthesiser, WholeBuffersAtLaterClocksFollowTheFormulasSampleBySample) {
    constexpr BufferCase cases[] = {
        {"red, well into the tune", 0, 1000003},
        {"green, across the note that starts at 4096", 1, 4096 - 300},
        {"blue, across a note that starts a multiple of 256 on", 2, 0x53100 - 77},
        {"the switch's pattern", 17, 70001},
        {"across the clock's wrap into negative values", 0, INT32_MAX - 700},
    };
    constexpr int buffers = 3;
    constexpr int samples = 512;
    for (const BufferCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        for (int i = 0; i < noiseTableSize; ++i)
            noiseTable[i] = std::int16_t((i * 37) % 4001 - 2000);
        currentWorld = c.world;
        sampleClock = c.clock;
        constexpr std::int32_t x0 = 40000, r0 = 700, c0 = 65536;
        explosionEnvelope = x0;
        rumbleEnvelope = r0;
        chimeEnvelope = c0;
        for (int b = 0; b < buffers; ++b) {
            const std::vector<std::int16_t> got = play(samples);
            for (int n = 0; n < samples; ++n) {
                const std::int32_t played = b * samples + n;
                const std::int32_t t = wrapped(std::int64_t(c.clock) + played);
                ASSERT_EQ(got[static_cast<std::size_t>(n)],
                          sampleAt(t, c.world, x0 - played, std::max(r0 - played, 0), c0 - played))
                    << "buffer " << b << " sample " << n << " (clock " << t << ")";
            }
        }
        EXPECT_EQ(sampleClock, wrapped(std::int64_t(c.clock) + buffers * samples));
        EXPECT_EQ(explosionEnvelope, x0 - buffers * samples);
        EXPECT_EQ(rumbleEnvelope, 0);
        EXPECT_EQ(chimeEnvelope, c0 - buffers * samples);
    }
}

TEST_F(Synthesiser, ClockWrapsAndAdvancesByWholeSamples) {
    sampleClock = INT32_MAX;
    play(2);
    EXPECT_EQ(sampleClock, INT32_MIN + 1);

    // Zero and odd lengths: only whole samples, nothing past them.
    SetUp();
    std::array<std::uint8_t, 8> bytes;
    bytes.fill(0xAB);
    synthesise(nullptr, bytes.data(), 0);
    EXPECT_EQ(sampleClock, 0);
    for (std::uint8_t b : bytes) EXPECT_EQ(b, 0xAB);
    synthesise(nullptr, bytes.data(), 5);
    EXPECT_EQ(sampleClock, 2);
    for (int i = 4; i < 8; ++i) EXPECT_EQ(bytes[i], 0xAB) << i;
    std::array<std::uint8_t, 1024> buffer{};
    synthesise(nullptr, buffer.data(), 1024);
    EXPECT_EQ(sampleClock, 514);
}

TEST_F(Synthesiser, SilenceLeavesEnvelopesAlone) {
    musicOn = 0;
    explosionEnvelope = -5;
    rumbleEnvelope = 0;
    for (std::int16_t s : play(512)) ASSERT_EQ(s, 0);
    EXPECT_EQ(explosionEnvelope, -5);
    EXPECT_EQ(rumbleEnvelope, 0);
    EXPECT_EQ(chimeEnvelope, 0);
}

TEST_F(Synthesiser, EffectsReadTheTableBackwardsAndTruncate) {
    noiseTable[0] = 1000;
    noiseTable[65535] = -2000;
    noiseTable[1] = 30000;
    // 65536 * 1000 / 70000 = 936, then entry 65535 with 65535.
    musicOn = 0;
    rumbleEnvelope = 65536;
    const std::vector<std::int16_t> rumble = play(2);
    EXPECT_EQ(rumble[0], 936);
    EXPECT_EQ(rumble[1], 65535 * -2000 / 70000);
    EXPECT_EQ(rumbleEnvelope, 65534);

    // An envelope at 1 sounds once more, with entry 1, then rests at 0.
    SetUp();
    noiseTable[1] = 30000;
    musicOn = 0;
    explosionEnvelope = 1;
    const std::vector<std::int16_t> last = play(3);
    EXPECT_EQ(last[0], 0); // 30000 / 50000 truncates
    EXPECT_EQ(last[1], 0);
    EXPECT_EQ(explosionEnvelope, 0);

    noiseTable[1] = -30000;
    EXPECT_EQ(firstEffectSample(explosionEnvelope, 1), 0) << "truncates toward zero, not -1";
    noiseTable[2] = -30000;
    EXPECT_EQ(firstEffectSample(explosionEnvelope, 2), -1);
}

TEST_F(Synthesiser, ChimeBoundaries) {
    EXPECT_EQ(firstEffectSample(chimeEnvelope, 65536), -8192);
    EXPECT_EQ(firstEffectSample(chimeEnvelope, 1), 0);
    // A middle value against the formula written out.
    const std::int32_t c = 40000;
    std::int32_t k = ((c >> 6) | (c >> 15)) & 0x7B;
    k = static_cast<std::int32_t>(static_cast<std::uint32_t>(k) * (4u * c)) & 0x1F50;
    EXPECT_EQ(firstEffectSample(chimeEnvelope, c), (k - 4096) * c / 32768);
}

TEST_F(Synthesiser, MixIsClippedToSixteenBits) {
    noiseTable[0xFFFF] = 32767;
    explosionEnvelope = 65535; // 65535 * 32767 / 50000 = 42948
    currentWorld = 0;
    sampleClock = 0;
    EXPECT_EQ(play(1)[0], 32767);
    SetUp();
    noiseTable[0xFFFF] = -32768;
    explosionEnvelope = 65535;
    rumbleEnvelope = 65535;
    EXPECT_EQ(play(1)[0], -32768);
}

TEST_F(Synthesiser, FullStrengthEffectsStayWithinThirtyTwoBits) {
    // 65536 * -32768 is exactly the most negative 32-bit value.
    noiseTable[0] = -32768;
    musicOn = 0;
    rumbleEnvelope = 65536;
    EXPECT_EQ(play(1)[0], INT32_MIN / 70000);
}

// An effect started by the game thread while a buffer is being computed is
// heard: the buffer's write-back does not put back its stale count.
TEST_F(Synthesiser, StartStoredDuringABufferSurvivesItsWriteBack) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    GTEST_SKIP() << "no second thread here: the page calls the synthesiser on its own thread";
#endif
    for (int samples = 1 << 20; samples <= 1 << 26; samples <<= 2) {
        SetUp();
        musicOn = 0;
        chimeEnvelope = 100;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(2 * samples));
        std::thread audio([&] { synthesise(nullptr, bytes.data(), 2 * samples); });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        chimeEnvelope = 65536;
        const bool storedMidBuffer = sampleClock == 0;
        audio.join();
        if (!storedMidBuffer) continue; // the buffer finished first: try a longer one
        EXPECT_EQ(chimeEnvelope, 65536);
        EXPECT_EQ(sampleClock, samples);
        return;
    }
    FAIL() << "could not store during a buffer";
}

// The table as plainly as it can be said: rising remainders of a running sum
// of draws, then 64 in-place passes around the ring.
std::vector<std::int16_t> referenceNoise(std::uint32_t seed) {
    seedRandom(seed);
    std::vector<std::int16_t> n(65536);
    std::int32_t sum = 0;
    for (int i = 0; i < 65536; ++i) {
        const std::int32_t remainder = sum % (1 + 888 * i);
        n[i] = static_cast<std::int16_t>((remainder + 32768) % 65536 - 32768);
        sum += nextRandom() & 0xFFF;
    }
    for (int pass = 0; pass < 64; ++pass)
        for (int j = 0; j < 65536; ++j)
            n[j] =
                static_cast<std::int16_t>((n[j] + 2 * n[(j + 1) % 65536] + n[(j + 2) % 65536]) / 4);
    return n;
}

TEST(NoiseTable, BuiltFromRemaindersAndSmoothedAroundTheRing) {
    const std::vector<std::int16_t> expected = referenceNoise(31337);
    seedRandom(31337);
    generateNoiseTable();
    int mismatches = 0;
    for (int i = 0; i < 65536; ++i) mismatches += noiseTable[i] != expected[i];
    EXPECT_EQ(mismatches, 0);
    // Noise with both signs, not a flat table.
    int negative = 0;
    for (const auto& e : noiseTable) negative += e < 0;
    EXPECT_GT(negative, 1000);
    EXPECT_LT(negative, 64000);
}

TEST(NoiseTable, DrawsExactlyOneNumberPerEntry) {
    seedRandom(4);
    generateNoiseTable();
    const int next = nextRandom();
    seedRandom(4);
    for (int i = 0; i < 65536; ++i) nextRandom();
    EXPECT_EQ(nextRandom(), next);
}

} // namespace
} // namespace zorv
