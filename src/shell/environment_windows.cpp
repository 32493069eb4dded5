#include "shell/shell.hpp"
#include "shell/system.hpp"

#include <cstdlib>

namespace zorv {

// The C runtime's own copy of the environment, which SDL reads.
void setDefaultEnvironment(const char* name, const char* value) {
    if (std::getenv(name) == nullptr) _putenv_s(name, value);
}

// A Windows session always has a desktop to open the window on.
bool displayNamed() { return true; }

// DirectSound keeps a queue of its own, beside the device buffer that
// openAudio asks for: there is no further queue to ask for.
void askForSoundQueue() {}

} // namespace zorv
