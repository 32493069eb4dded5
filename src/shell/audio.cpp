#include "shell/audio.hpp"

#include "shell/shell.hpp"
#include "sound/sound.hpp"

#include <SDL.h>
#include <algorithm>
#include <cstdlib>

namespace zorv {

namespace {
// A sound server wakes the audio thread when its queue runs low, and a busy
// machine wakes it late. Each piece more a buffer lengthens the queue at every
// server and driver (SDL's ALSA period, PipeWire's quantum), but delays an
// effect too: it waits for the next buffer, then for the queue.
constexpr int piecesPerBuffer = 2;

// Through libpulse (PulseAudio, and PipeWire's PulseAudio server) SDL asks for
// a queue of one buffer in all, which a late wake-up on a busy machine still
// empties. libpulse reads this setting in the client, whichever of the two
// servers it talks to; it lengthens the queue by what an effect can wait
// without the player noticing, where another piece a buffer would cost a
// whole buffer's wait on every driver.
constexpr const char* soundQueueMs = "46";
} // namespace

void fillAudioBuffer(void* userData, std::uint8_t* stream, int byteLength) {
    constexpr int pieceBytes = 2 * synthesisSamples;
    for (int done = 0; done < byteLength; done += pieceBytes)
        synthesise(userData, stream + done, std::min(pieceBytes, byteLength - done));
}

void askForSoundQueue() { setenv("PULSE_LATENCY_MSEC", soundQueueMs, 0); }

// Opened paused, so the synthesiser first runs once the first noise table is
// built. No obtained format is asked for: SDL converts to what the device
// takes and the synthesiser always sees this one.
void openAudio() {
    SDL_AudioSpec wanted{};
    wanted.freq = sampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = piecesPerBuffer * synthesisSamples;
    wanted.callback = fillAudioBuffer;
    wanted.userdata = nullptr;
    SDL_OpenAudio(&wanted, nullptr);
}

} // namespace zorv
