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

// The image wraps the converted bytes where they lie in the module's memory,
// which never grows, so it is made once and put on the canvas every frame.
EM_JS(void, putOnCanvas, (const std::uint32_t* bytes, int width, int height), {
    var page = Module.zorvPage || (Module.zorvPage = {});
    if (!page.image) {
        page.context = document.getElementById("canvas").getContext("2d", {alpha : false});
        page.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, bytes, width * height * 4),
                                   width, height);
    }
    page.context.putImageData(page.image, 0, 0);
});

EM_JS(void, markFrame, (double start, double drawn, double end, std::uint32_t ticks), {
    performance.measure("zorv-frame", {start : start, end : end, detail : {ticks : ticks >>> 0}});
    performance.measure("zorv-draw", {start : start, end : drawn});
    // The measures reach observers as they are made; the page keeps none, so
    // hours of play do not fill the timeline.
    performance.clearMeasures("zorv-frame");
    performance.clearMeasures("zorv-draw");
});

EM_JS(void, markTicks, (double start, double end), {
    performance.measure("zorv-ticks", {start : start, end : end});
    performance.clearMeasures("zorv-ticks");
});

// The page's full-screen element is the black box around the canvas and
// the touch controls beside it, so full screen shows the game alone (with
// its controls where they show); the page scales it as it scales the
// window.
// A browser without the Fullscreen API, one that refuses it (at once or
// later) and an older one whose calls return no promise all leave the game
// windowed, with nothing thrown.
EM_JS(void, switchFullscreen, (), {
    function quietly(call) {
        try {
            Promise.resolve(call()).catch(function(){});
        } catch (e) {}
    }
    if (document.fullscreenElement) {
        if (document.exitFullscreen) quietly(function() { return document.exitFullscreen(); });
        return;
    }
    var box = document.getElementById("game");
    if (box.requestFullscreen) quietly(function() { return box.requestFullscreen(); });
});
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
