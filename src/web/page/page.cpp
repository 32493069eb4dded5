#include "web/page/page.hpp"

#include <cstdint>
#include <emscripten/html5.h>

namespace zorv {

namespace {
EM_JS(void, setStatusLine, (const char* line),
      { document.getElementById("status").textContent = UTF8ToString(line); });
} // namespace

std::uint32_t readPageClock() {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(emscripten_get_now()));
}

// With no frame rate given, emscripten calls back on the browser's animation
// frames; the loop is not simulated as infinite, so start-up returns.
void runOnAnimationFrames(void (*frame)()) { emscripten_set_main_loop(frame, 0, false); }

void stopAnimationFrames() { emscripten_cancel_main_loop(); }

void sayOnPage(const char* line) { setStatusLine(line); }

} // namespace zorv
