// Inside the shell: the audio device.
#pragma once

namespace zorv {

// Opens the device paused, for fillAudioBuffer; without a device the game
// plays silent.
void openAudio();

} // namespace zorv
