#include "e2e.hpp"

#include <windows.h>

namespace zorv::e2e {

// SDL's DirectSound thread runs at the highest priority of a normal process.
int raiseToAudioPriority() {
    const int before = GetThreadPriority(GetCurrentThread());
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    return before;
}

void restorePriority(int before) { SetThreadPriority(GetCurrentThread(), before); }

} // namespace zorv::e2e
