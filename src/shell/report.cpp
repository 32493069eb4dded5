/*
 * Prints a run's totals to stderr on request through the environment.
 */
#include "shell/shell.hpp"

#include <cstdio>
#include <cstdlib>

namespace zorv {

namespace {
bool reportAsked() {
    const char* asked = std::getenv("PHLOXEN_ZORV_REPORT");
    // Even "0" counts as asked; only unset or empty stays silent.
    return asked != nullptr && asked[0] != '\0';
}
} // namespace

void reportRun(std::uint32_t elapsedMs) {
    if (!reportAsked()) return;
    std::fprintf(stderr, "phloxen-zorv: %u frames, %u ticks in %u ms\n", framesPresented, ticksRun,
                 elapsedMs);
}

} // namespace zorv
