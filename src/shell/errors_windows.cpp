// A Windows program has no terminal to write to: a failure to start is also
// shown in a message box, in the same words as on stderr.
#include "shell/system.hpp"

#include <cstdio>
#include <cstring>
#include <windows.h>

namespace zorv {

void tellFailure(const char* line) {
    std::fputs(line, stderr);
    std::fflush(stderr);
    char words[1280];
    std::snprintf(words, sizeof words, "%s", line);
    words[std::strcspn(words, "\n")] = '\0';
    MessageBoxA(nullptr, words, "Phloxen Zorv", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

void reportNoDisplay() { tellFailure("phloxen-zorv: no display to open the window on\n"); }

} // namespace zorv
