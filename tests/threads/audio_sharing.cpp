// The audio thread and the game thread share the envelopes, the shown world,
// the music switch and the noise table without a lock. Here SDL's dummy audio
// driver calls synthesise on its own thread, as in the game, while this thread
// does what the game thread does: start effects, switch worlds, toggle the
// music and rebuild the noise table. Under the thread sanitizer (the tsan
// preset) any unsynchronised access between the two shows as a report.

#include "common/common.hpp"
#include "sound/sound.hpp"

#include <SDL.h>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>

namespace zorv {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::int32_t bufferSamples = 512;
// The period of one buffer at the device's rate.
constexpr auto bufferPeriod = std::chrono::microseconds(1'000'000 * bufferSamples / sampleRate);
// How long the audio thread may produce nothing before the test gives up.
constexpr auto stallLimit = 5s;
// Starts stay high enough that a check a few buffers later never sees the
// envelope run out, which would hide where it counted down from.
constexpr std::int32_t lowestStart = 8192;
constexpr std::int32_t highestStart = 65536;
// Rounds of the sharing test, and the runs of starts among them that must
// reach into a buffer being computed.
constexpr int roundsWanted = 60;
constexpr int stormsWanted = 30;

// Samples produced between two readings of the clock, across its wrap.
std::uint32_t producedSince(std::int32_t earlier, std::int32_t later) {
    return static_cast<std::uint32_t>(later) - static_cast<std::uint32_t>(earlier);
}

std::int32_t clockNow() { return sampleClock.load(); }

// Waits until the audio thread has produced `samples` more since `from`.
::testing::AssertionResult waitForSamples(std::int32_t from, std::uint32_t samples) {
    const auto giveUp = Clock::now() + stallLimit;
    while (producedSince(from, clockNow()) < samples) {
        if (Clock::now() > giveUp) return ::testing::AssertionFailure() << "audio thread stalled";
        SDL_Delay(1);
    }
    return ::testing::AssertionSuccess();
}

// Waits for the end of a buffer and returns the clock it left.
std::int32_t waitForBufferEnd() {
    const std::int32_t before = clockNow();
    const auto giveUp = Clock::now() + stallLimit;
    std::int32_t now = before;
    while ((now = clockNow()) == before && Clock::now() < giveUp) {}
    return now;
}

// A start stored at clock `storedAt` must be what the audio thread counts down
// from: by whole buffers, at least one buffer (it was heard), and no more than
// were produced since (nothing older was written back over it).
::testing::AssertionResult countedDownFrom(std::int32_t start, std::int32_t left,
                                           std::uint32_t produced) {
    const std::int64_t played = std::int64_t{start} - left;
    if (played < bufferSamples || played % bufferSamples != 0 ||
        played > std::int64_t{produced} + bufferSamples)
        return ::testing::AssertionFailure() << "started at " << start << ", left at " << left
                                             << " after " << produced << " samples were produced";
    return ::testing::AssertionSuccess();
}

// Every start differs in parity from the value it replaces, and counting down
// by whole buffers keeps the parity: so no buffer can ever find the envelope
// back at the value it started from and mistake a new start for its own.
std::int32_t startOfOtherParity(std::int32_t replaced, std::int32_t wanted) {
    return (wanted & 1) != (replaced & 1) ? wanted : wanted - 1;
}

// Stores one start at an arbitrary moment and checks that it is heard.
void startOnce(std::atomic<std::int32_t>& envelope, std::int32_t wanted) {
    const std::int32_t start = startOfOtherParity(envelope.load(), wanted);
    const std::int32_t storedAt = clockNow();
    envelope.store(start);
    ASSERT_TRUE(waitForSamples(storedAt, 3 * bufferSamples));
    const std::int32_t left = envelope.load();
    EXPECT_TRUE(countedDownFrom(start, left, producedSince(storedAt, clockNow())));
}

// Stores a falling run of distinct starts, a few a microsecond, from shortly
// before the next buffer is due until that buffer has ended, so that the last
// stores land while the audio thread computes it: where a plain write-back
// would put back a value counted down from an older start. The last start is
// the one that must be heard. False when the buffer came too early for any
// store to land before its end.
bool startWhileBufferIsComputed(std::atomic<std::int32_t>& envelope) {
    const std::int32_t lastEnd = waitForBufferEnd();
    const auto stormFrom = Clock::now() + bufferPeriod - 1500us;
    while (Clock::now() < stormFrom) {}
    std::int32_t start = startOfOtherParity(envelope.load(), highestStart);
    std::int32_t stored = 0;
    std::int32_t storedAt = lastEnd;
    auto lastStore = Clock::now() - 1s;
    for (;;) {
        const std::int32_t now = clockNow();
        if (now != lastEnd || start < lowestStart) break;
        const auto t = Clock::now();
        if (t - lastStore < 100ns) continue;
        storedAt = now;
        envelope.store(start);
        stored = start;
        start -= 2;
        lastStore = t;
    }
    if (stored == 0) return false;
    EXPECT_TRUE(waitForSamples(storedAt, 3 * bufferSamples));
    const std::int32_t left = envelope.load();
    EXPECT_TRUE(countedDownFrom(stored, left, producedSince(storedAt, clockNow())));
    return true;
}

class AudioThread : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        // As at start-up: the first table exists before the device runs.
        seedRandom(7);
        generateNoiseTable();
        SDL_AudioSpec wanted{};
        wanted.freq = sampleRate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 1;
        wanted.samples = bufferSamples;
        wanted.callback = synthesise;
        ASSERT_EQ(SDL_OpenAudio(&wanted, nullptr), 0) << SDL_GetError();
        SDL_PauseAudio(0);
        ASSERT_TRUE(waitForSamples(clockNow(), bufferSamples));
    }
    void TearDown() override {
        SDL_CloseAudio();
        SDL_Quit();
        explosionEnvelope = 0;
        rumbleEnvelope = 0;
        chimeEnvelope = 0;
        currentWorld = 0;
        musicOn = 1;
    }
};

// The whole of the sharing for a few seconds: every kind of start on every
// envelope, between world switches, music toggles and table rebuilds, and
// each start checked against what the audio thread left.
TEST_F(AudioThread, EveryEnvelopeStartIsHeardWhileTheGameThreadChangesEverything) {
    const std::array<std::atomic<std::int32_t>*, 3> envelopes{&explosionEnvelope, &rumbleEnvelope,
                                                              &chimeEnvelope};
    constexpr std::array<std::int32_t, 6> worldValues{0, 1, 2, 16, 17, 18};
    std::mt19937 pick(20261222);
    // A run of starts reaches into a buffer only when this thread is on time
    // for it, which a loaded machine does not promise: the test goes on until
    // enough runs did, however long that takes there.
    const auto giveUp = Clock::now() + 120s;
    auto nextRebuild = Clock::now() + 700ms;
    int round = 0;
    int storms = 0;
    const auto enoughDone = [&] { return round >= roundsWanted && storms >= stormsWanted; };
    for (; !enoughDone() && Clock::now() < giveUp && !HasFailure(); ++round) {
        std::atomic<std::int32_t>& envelope = *envelopes[round % envelopes.size()];
        if (startWhileBufferIsComputed(envelope)) ++storms;
        startOnce(envelope, lowestStart + static_cast<std::int32_t>(
                                              pick() % (highestStart - lowestStart + 1)));
        currentWorld = worldValues[pick() % worldValues.size()];
        musicOn = musicOn ^ 1;
        if (Clock::now() > nextRebuild) {
            generateNoiseTable();
            nextRebuild = Clock::now() + 700ms;
        }
    }
    EXPECT_TRUE(enoughDone()) << storms << " runs of starts reached into a buffer in " << round
                              << " rounds";
}

} // namespace
} // namespace zorv
