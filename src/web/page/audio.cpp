#include "common/common.hpp"
#include "sound/sound.hpp"
#include "web/page/page.hpp"

#include <array>
#include <cstdint>

namespace zorv {

namespace {
// The fallback's ScriptProcessor asks for a buffer at a time from the page's
// thread, which must fill each one within the time the one before plays: on
// a busy machine a short buffer is missed now and then, and the music
// jumps. This much gives the page's thread some forty milliseconds. The
// longest buffer Web Audio may ask for bounds the buffers here.
constexpr int bufferSamples = 2048;
constexpr float fullScale = 32768.0f;
// How long the fallback waits for a fresh context's output to settle:
// about a tenth of a second, twice the longest loss seen.
constexpr int startUpFrames = 4096;
// How long a fresh context may take to start before the page says so:
// Firefox takes up to about 2 s to start one over a sound server.
constexpr int startPatienceMs = 2000;

AudioFill audioFill = nullptr;
std::array<std::int16_t, bufferSamples> samples{};
std::array<float, bufferSamples> floats{};
} // namespace

void openAudioOnFirstGesture(AudioFill fill) {
    audioFill = fill;
    relaySoundToWorklet();
    startAudioOnGesture(sampleRate, bufferSamples, startUpFrames, startPatienceMs);
}

void closeAudio() {
    stopPageAudio();
    stopTellingWorklet();
    audioFill = nullptr;
}

} // namespace zorv

using namespace zorv;

float* zorvFillAudio(int count) {
    if (count > bufferSamples) count = bufferSamples;
    if (audioFill == nullptr || count <= 0) {
        floats.fill(0.0f);
        return floats.data();
    }
    audioFill(nullptr, reinterpret_cast<std::uint8_t*>(samples.data()), count * 2);
    for (int i = 0; i < count; ++i)
        floats[static_cast<std::size_t>(i)] = samples[static_cast<std::size_t>(i)] / fullScale;
    return floats.data();
}
