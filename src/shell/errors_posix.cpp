/*
 * Writes the game's failure lines to stderr.
 */
#include "shell/system.hpp"

#include <cstdio>

namespace zorv {

// fputs adds no newline, so line must end in one.
void tellFailure(const char* line) { std::fputs(line, stderr); }

void reportNoDisplay() {
    tellFailure("phloxen-zorv: no display to open the window on (DISPLAY is not set)\n");
}

} // namespace zorv
