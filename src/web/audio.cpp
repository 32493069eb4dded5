#include "sound/sound.hpp"
#include "web/web.hpp"

#include <array>
#include <cstdint>

namespace zorv {

namespace {
// Web Audio asks for a buffer at a time from the page's thread. The longest
// one it may ask for bounds the buffers here.
constexpr int bufferSamples = 512;
constexpr float fullScale = 32768.0f;

AudioFill audioFill = nullptr;
std::array<std::int16_t, bufferSamples> samples{};
std::array<float, bufferSamples> floats{};

// One mono output at the game's rate. A browser that refuses that rate gets
// the context's own, and the samples are then stretched to it by repeating
// or dropping, as a sound card's converter would. Sound starts with the
// first key press or click, before the game sees that key.
EM_JS(void, startAudioOnGesture, (int rate, int bufferLength), {
    var page = Module.zorvPage || (Module.zorvPage = {});
    var gestures = [ "keydown", "mousedown", "touchstart" ];
    function say(line) { document.getElementById("status").textContent = line; }
    function refused() { say("This browser refused to play sound: the game plays silent."); }
    function play(context) {
        var node = context.createScriptProcessor(bufferLength, 0, 1);
        var step = rate / context.sampleRate;
        var position = 0;
        node.onaudioprocess = function(event) {
            var out = event.outputBuffer.getChannelData(0);
            if (step == 1) {
                var at = _zorvFillAudio(out.length) >> 2;
                out.set(HEAPF32.subarray(at, at + out.length));
                return;
            }
            var wanted = Math.floor(position + out.length * step) - Math.floor(position);
            var from = _zorvFillAudio(Math.min(wanted, bufferLength)) >> 2;
            var base = Math.floor(position);
            for (var i = 0; i < out.length; i++) {
                var source = Math.min(Math.floor(position + i * step) - base, wanted - 1);
                out[i] = HEAPF32[from + source];
            }
            position += out.length * step;
        };
        node.connect(context.destination);
        page.audio = context;
        page.audioNode = node;
        context.resume().then(
            function() { say(""); }, refused);
    }
    function start() {
        gestures.forEach(function(g) { window.removeEventListener(g, start, true); });
        var Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) {
            refused();
            return;
        }
        var context;
        try {
            context = new Context({sampleRate : rate});
        } catch (e) {
            try {
                context = new Context();
            } catch (e2) {
                refused();
                return;
            }
        }
        try {
            play(context);
        } catch (e) {
            refused();
        }
    }
    gestures.forEach(function(g) { window.addEventListener(g, start, true); });
});

EM_JS(void, stopPageAudio, (), {
    var page = Module.zorvPage || {};
    if (page.audioNode) page.audioNode.disconnect();
    if (page.audio) page.audio.close();
    page.audio = page.audioNode = null;
});
} // namespace

void openAudioOnFirstGesture(AudioFill fill) {
    audioFill = fill;
    startAudioOnGesture(sampleRate, bufferSamples);
}

void closeAudio() {
    stopPageAudio();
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
