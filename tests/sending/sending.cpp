// The game's core playing a recording, with the page's own news for the
// audio worklet (web/page/worklet_news.cpp) listening beside it, as a
// module for sending.test.mjs under node. The script plays the game a frame
// at a time: each frame runs one tick, then tells the worklet what changed
// (posted to the stub of the worklet's port that the script puts on the
// module), and between frames the script asks for the desktop's synthesis of
// each render quantum, made here on the game's own envelopes, world, music
// and noise table. Not part of the game.
//
//     the module's arguments: RECORDING

#include "common/common.hpp"
#include "driver.hpp"
#include "game/game.hpp"
#include "recording.hpp"
#include "sound/sound.hpp"
#include "web/page/page.hpp"

#include <array>
#include <cstdint>
#include <cstdio>

namespace zorv {
namespace {

constexpr int quantum = 128;

Recording recording;
int ticksPlayed = 0;
std::array<std::int16_t, quantum> quantumSamples{};

// What the game did to the sound while it played, by kind: the script checks
// that the recording still reaches every one. The bang's kind is what its
// part of the frame's message carries: a loud bang where the frame stored
// one; otherwise a quiet one, which the worklet takes where the bang was
// silent as the frame began and refuses where one still sounds.
enum Kind {
    LoudBang,
    QuietBangTaken,
    QuietBangRefused,
    Rumble,
    Chime,
    NoiseTable,
    WorldSwitch,
    FirstWorldAgain,
    MusicToggle,
    kindCount
};
std::array<std::int32_t, kindCount> kindsHeard{};
// The same, for the last frame only, as bits by kind.
std::int32_t kindsThisFrame = 0;
// The bang's starts in this frame, of each sort.
bool bangStored = false;
bool bangStartedIfSilent = false;

SoundRelay pageRelay{};

void hear(Kind kind) {
    ++kindsHeard[kind];
    kindsThisFrame |= 1 << kind;
}

void hearBang(std::int32_t before) {
    if (bangStored)
        hear(LoudBang);
    else if (bangStartedIfSilent)
        hear(before == 0 ? QuietBangTaken : QuietBangRefused);
}

// Notes the kind of each start (the bang's once its frame is over), then
// passes it to the page as the game would have.
void effectStarted(const std::atomic<std::int32_t>& envelope, std::int32_t start, bool ifSilent) {
    if (&envelope != &explosionEnvelope)
        hear(&envelope == &rumbleEnvelope ? Rumble : Chime);
    else if (ifSilent)
        bangStartedIfSilent = true;
    else
        bangStored = true;
    pageRelay.effectStarted(envelope, start, ifSilent);
}

void noiseTableRebuilt() {
    hear(NoiseTable);
    pageRelay.noiseTableRebuilt();
}

void listenBesideThePage() {
    relaySoundToWorklet();
    pageRelay = soundRelay;
    soundRelay = {effectStarted, noiseTableRebuilt};
}

void noteSwitchAndMusic(std::int32_t worldBefore, std::int32_t musicBefore) {
    if ((currentWorld & 3) != (worldBefore & 3)) hear(WorldSwitch);
    if (currentWorld == 0 && worldBefore != 0) hear(FirstWorldAgain);
    if (musicOn != musicBefore) hear(MusicToggle);
}

} // namespace
} // namespace zorv

using namespace zorv;

// What the script calls, each exported by name (CMakeLists.txt).
extern "C" {

// Milliseconds from one animation frame to the next: one tick's.
int frameMilliseconds() { return static_cast<int>(tickLength); }

// One animation frame of the page: the recording's actions for the next
// tick, the pass that runs it, and the worklet told what changed. Returns
// false once the recording has been played.
bool playFrame() {
    if (ticksPlayed >= recording.ticks) return false;
    const auto [from, to] = recording.actions.equal_range(ticksPlayed);
    for (auto a = from; a != to; ++a) perform(a->second);
    kindsThisFrame = 0;
    bangStored = bangStartedIfSilent = false;
    const std::int32_t bang = explosionEnvelope, world = currentWorld, music = musicOn;
    if (drive::runPass(tickLength) != 1) fail("a pass ran other than one tick");
    hearBang(bang);
    noteSwitchAndMusic(world, music);
    tellWorkletWhatChanged();
    ++ticksPlayed;
    return true;
}

// The desktop's synthesis of the next render quantum, from the game's own
// values; returns where its 16-bit samples are.
const std::int16_t* synthesiseQuantum() {
    synthesise(nullptr, reinterpret_cast<std::uint8_t*>(quantumSamples.data()), 2 * quantum);
    return quantumSamples.data();
}

// How often each kind of change to the sound happened so far, and which
// happened in the last frame (bit k for kind k), in the order of Kind.
const std::int32_t* kindsSoFar() { return kindsHeard.data(); }
std::int32_t kindsOfLastFrame() { return kindsThisFrame; }

// The game's values that the synthesiser reads, as it holds them now: the
// bang's, the rumble's and the chime's envelopes, the shown world and the
// music; and where its noise table is.
const std::int32_t* gameSound() {
    static std::array<std::int32_t, 5> values{};
    values = {explosionEnvelope, rumbleEnvelope, chimeEnvelope, currentWorld, musicOn};
    return values.data();
}
const void* gameNoiseTable() { return noiseTable.data(); }
}

// Starts the game as the page does, from the recording's seed, with the
// synthesiser's clock where the worklet's starts. The module stays for the
// script's calls.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zorv-sending RECORDING\n");
        return 2;
    }
    recording = readRecording(argv[1]);
    drive::startHeadless();
    drive::restartFrom(recording.seed);
    sampleClock = 0;
    listenBesideThePage();
    return 0;
}
