#include "common/common.hpp"
#include "render/render.hpp"

#include <algorithm>

namespace zorv {

namespace {
std::array<std::uint32_t, screenPixels> ownFrame{};

// A rectangle after clamping each coordinate to the screen on its own.
struct Span {
    int x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

Span clipToScreen(int x0, int y0, int x1, int y1) {
    return {std::clamp(x0, 0, screenWidth), std::clamp(y0, 0, screenHeight),
            std::clamp(x1, 0, screenWidth), std::clamp(y1, 0, screenHeight)};
}

// The pulse factor of the disagreement darkening: 32 down to 0 and back over
// 32 ticks. Unsigned so that any tick count doubles without overflow.
std::uint32_t dimFactor() {
    const int phase = static_cast<int>((2u * static_cast<std::uint32_t>(tickCount)) & 63u);
    return static_cast<std::uint32_t>(phase > 32 ? phase - 32 : 32 - phase);
}
} // namespace

std::uint32_t* framePixels = ownFrame.data();

void fillRect(int x0, int y0, int x1, int y1, std::uint32_t colour) {
    const Span s = clipToScreen(x0, y0, x1, y1);
    if (s.empty()) return;
    for (int y = s.y0; y < s.y1; ++y) {
        std::uint32_t* row = framePixels + y * screenWidth;
        std::fill(row + s.x0, row + s.x1, colour);
    }
}

void drawBackground(int x0, int y0, int x1, int y1) {
    const Span s = clipToScreen(x0, y0, x1, y1);
    if (s.empty()) return;
    for (int y = s.y0; y < s.y1; ++y) {
        std::uint32_t* row = framePixels + y * screenWidth;
        const std::uint8_t* grey = backgroundTexture.data() + y * screenWidth;
        for (int x = s.x0; x < s.x1; ++x) row[x] = grey[x] * 0x010101u;
    }
}

void dimRect(int x0, int y0, int x1, int y1) {
    const Span s = clipToScreen(x0, y0, x1, y1);
    if (s.empty()) return;
    const std::uint32_t f = dimFactor();
    for (int y = s.y0; y < s.y1; ++y) {
        std::uint32_t* row = framePixels + y * screenWidth;
        for (int x = s.x0; x < s.x1; ++x) {
            // Two bytes at a time in 16-bit lanes: byte * 32 never leaves its lane.
            const std::uint32_t p = row[x];
            const std::uint32_t even = (((p & 0x00FF00FFu) * f) >> 6) & 0x00FF00FFu;
            const std::uint32_t odd = ((((p >> 8) & 0x00FF00FFu) * f) >> 6) & 0x00FF00FFu;
            row[x] = even | (odd << 8);
        }
    }
}

} // namespace zorv
