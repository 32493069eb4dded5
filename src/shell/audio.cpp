#include "shell/audio.hpp"

#include "shell/shell.hpp"
#include "sound/sound.hpp"

#include <SDL.h>
#include <algorithm>

namespace zorv {

namespace {
// A sound server wakes the audio thread when its queue runs low, and a busy
// machine wakes it late. Each piece more a buffer lengthens the queue at every
// server and driver (SDL's ALSA period, PipeWire's quantum), but delays an
// effect too: it waits for the next buffer, then for the queue.
constexpr int piecesPerBuffer = 2;
} // namespace

void fillAudioBuffer(void* userData, std::uint8_t* stream, int byteLength) {
    constexpr int pieceBytes = 2 * synthesisSamples;
    for (int done = 0; done < byteLength; done += pieceBytes)
        synthesise(userData, stream + done, std::min(pieceBytes, byteLength - done));
}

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
