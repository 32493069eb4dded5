#include "common/common.hpp"
#include "render/render.hpp"
#include "web/page/page.hpp"

#include <array>
#include <cstdint>
#include <emscripten/html5.h>

namespace zorv {

namespace {
// The game draws 0x00RRGGBB words; the canvas takes the bytes R, G, B, A,
// which on the little-endian wasm target is the word 0xAABBGGRR.
std::array<std::uint32_t, screenPixels> drawn{};
std::array<std::uint32_t, screenPixels> canvasBytes{};

constexpr std::uint32_t opaque = 0xFF000000u;

// When the frame was drawn and its presentation began, for the measures.
double drawnAt = 0;

constexpr std::uint32_t inCanvasOrder(std::uint32_t colour) {
    return opaque | (colour & 0xFFu) << 16 | (colour & 0xFF00u) | (colour >> 16 & 0xFFu);
}
static_assert(inCanvasOrder(0x123456u) == 0xFF563412u);

void convertColours() {
    for (std::size_t i = 0; i < screenPixels; ++i) canvasBytes[i] = inCanvasOrder(drawn[i]);
}
} // namespace

std::uint32_t* pageFrame() { return drawn.data(); }

void presentFrame() {
    drawnAt = emscripten_get_now();
    convertColours();
    putOnCanvas(canvasBytes.data(), screenWidth, screenHeight);
}

double frameStartMoment() { return emscripten_get_now(); }

void measureFrame(double start) { markFrame(start, drawnAt, emscripten_get_now(), ticksRun); }

void measureTicks(double start) { markTicks(start, emscripten_get_now()); }

// Return asks the browser; what the player sees is the browser's full-screen
// state, which the browser may also leave on its own (Esc, F11), so the game
// keeps no flag of its own.
void toggleFullscreen() { switchFullscreen(); }

} // namespace zorv
