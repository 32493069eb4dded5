// What the page tells the audio worklet: the effect starts and new noise
// tables the game hands over through the sound relay, gathered over an
// animation frame, and the shown world and the music as they stand at its
// end, posted to the worklet's port once a frame. The page's audio
// (audio.cpp) starts and stops the telling. Apart from the rest of the page
// so that a test can run it as it is beside the game's core, under node.
#include "common/common.hpp"
#include "sound/sound.hpp"
#include "web/page/page.hpp"

#include <array>
#include <atomic>
#include <cstdint>

namespace zorv {

namespace {
constexpr int effectCount = 3;

// What the synthesiser in the worklet has been told of the shown world and
// the music, and the effect starts and new noise table it has yet to hear:
// an effect's start and whether it takes only while the effect is silent.
struct WorkletNews {
    bool listening = false;
    std::int32_t world = 0;
    std::int32_t music = 0;
    bool noiseTable = false;
    std::array<std::int32_t, effectCount * 3> effects{};
    int effectsStarted = 0;
};
WorkletNews news;

// What the worklet starts from: the shown world, the music and the table.
struct WorkletStart {
    std::int32_t world;
    std::int32_t music;
    const std::atomic<std::int16_t>* noiseTable;
};
WorkletStart workletStart{};

int effectNumber(const std::atomic<std::int32_t>& envelope) {
    if (&envelope == &explosionEnvelope) return 0;
    return &envelope == &rumbleEnvelope ? 1 : 2;
}

// Within one animation frame a store makes every start before it moot, and
// a start-if-silent after any start (every start is above zero) does
// nothing: one start an effect is enough to say it all.
void noteEffectStart(const std::atomic<std::int32_t>& envelope, std::int32_t start, bool ifSilent) {
    if (!news.listening) return;
    const int effect = effectNumber(envelope);
    std::int32_t* known = nullptr;
    for (int i = 0; i < news.effectsStarted; ++i)
        if (news.effects[static_cast<std::size_t>(3 * i)] == effect)
            known = &news.effects[static_cast<std::size_t>(3 * i)];
    if (known == nullptr) {
        known = &news.effects[static_cast<std::size_t>(3 * news.effectsStarted++)];
        known[0] = effect;
    } else if (ifSilent) {
        return;
    }
    known[1] = start;
    known[2] = ifSilent ? 1 : 0;
}

void noteNoiseTable() { news.noiseTable = news.listening; }
} // namespace

void relaySoundToWorklet() { soundRelay = {noteEffectStart, noteNoiseTable}; }

void tellWorkletWhatChanged() {
    if (!news.listening) return;
    const std::int32_t world = currentWorld.load(std::memory_order_relaxed);
    const std::int32_t music = musicOn.load(std::memory_order_relaxed);
    if (world == news.world && music == news.music && !news.noiseTable && news.effectsStarted == 0)
        return;
    postToWorklet(world == news.world ? -1 : world, music == news.music ? -1 : music,
                  news.noiseTable ? noiseTable.data() : nullptr, news.effects.data(),
                  news.effectsStarted);
    news.world = world;
    news.music = music;
    news.noiseTable = false;
    news.effectsStarted = 0;
}

void stopTellingWorklet() { news.listening = false; }

} // namespace zorv

using namespace zorv;

// From now on the worklet hears of every change; it starts from the values as
// they stand, with every effect silent.
void* zorvWorkletStarts() {
    news = WorkletNews{};
    news.listening = true;
    news.world = currentWorld.load(std::memory_order_relaxed);
    news.music = musicOn.load(std::memory_order_relaxed);
    workletStart = {news.world, news.music, noiseTable.data()};
    return &workletStart;
}

// The page's own synthesiser takes over: its envelopes, which nothing
// counted down while the worklet played, start silent.
void zorvWorkletStops() {
    news.listening = false;
    explosionEnvelope = 0;
    rumbleEnvelope = 0;
    chimeEnvelope = 0;
}
