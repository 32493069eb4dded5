#include "common/common.hpp"
#include "render/render.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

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
// Every byte of the pixel alike, the unused top byte included.
std::uint32_t dimPixel(std::uint32_t p, std::uint32_t f) {
    const std::uint32_t even = (((p & 0x00FF00FFu) * f) >> 6) & 0x00FF00FFu;
    const std::uint32_t odd = ((((p >> 8) & 0x00FF00FFu) * f) >> 6) & 0x00FF00FFu;
    return even | (odd << 8);
}

// Eight pixels at a time for the darkening, which runs over every disagreeing
// tile of every frame; the compiler maps this onto its widest vectors.
using ByteLanes = std::uint16_t __attribute__((vector_size(32)));
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

// Sixteen grey bytes into sixteen pixels: each grey copied into the blue,
// green and red byte of its word (little-endian byte order), the top byte 0.
// A byte shuffle does this in a few instructions where widening and
// multiplying would take many.
// The shuffle builtins of the two compilers differ only in how the lanes are
// named.
#if defined(__clang__)
#define SPREAD_FOUR(g, n)                                                                          \
    __builtin_shufflevector(g, Bytes16{}, n, n, n, 16, n + 1, n + 1, n + 1, 16, n + 2, n + 2,      \
                            n + 2, 16, n + 3, n + 3, n + 3, 16)
#else
#define SPREAD_FOUR(g, n)                                                                          \
    __builtin_shuffle(g, Bytes16{},                                                                \
                      Bytes16{n, n, n, 16, n + 1, n + 1, n + 1, 16, n + 2, n + 2, n + 2, 16,       \
                              n + 3, n + 3, n + 3, 16})
#endif

inline void spreadGreys(const std::uint8_t* grey, std::uint32_t* pixels) {
    Bytes16 g;
    std::memcpy(&g, grey, sizeof g);
    const std::array<Bytes16, 4> words{SPREAD_FOUR(g, 0), SPREAD_FOUR(g, 4), SPREAD_FOUR(g, 8),
                                       SPREAD_FOUR(g, 12)};
    std::memcpy(pixels, words.data(), sizeof words);
}
#undef SPREAD_FOUR

// A long run of one pixel word. On x86 the string-store instruction writes
// whole cache lines without first reading them, as memset does, which plain
// vector stores cannot; elsewhere an ordinary fill.
void fillWords(std::uint32_t* words, int count, std::uint32_t colour) {
#if defined(__x86_64__)
    auto n = static_cast<std::size_t>(count);
    asm volatile("rep stosl" : "+D"(words), "+c"(n) : "a"(colour) : "memory");
#else
    std::fill_n(words, count, colour);
#endif
}
} // namespace

std::uint32_t* framePixels = ownFrame.data();

ZORV_VECTOR_LOOP(fillRect, (int x0, int y0, int x1, int y1, std::uint32_t colour),
                 (x0, y0, x1, y1, colour)) {
    const Span s = clipToScreen(x0, y0, x1, y1);
    if (s.empty()) return;
    if (s.x0 == 0 && s.x1 == screenWidth) {
        // Whole rows lie end to end: one run, as a bar or a cleared screen is.
        fillWords(framePixels + s.y0 * screenWidth, (s.y1 - s.y0) * screenWidth, colour);
        return;
    }
    for (int y = s.y0; y < s.y1; ++y) {
        std::uint32_t* row = framePixels + y * screenWidth;
        std::fill(row + s.x0, row + s.x1, colour);
    }
}

ZORV_VECTOR_LOOP(drawBackground, (int x0, int y0, int x1, int y1), (x0, y0, x1, y1)) {
    const Span s = clipToScreen(x0, y0, x1, y1);
    if (s.empty()) return;
    for (int y = s.y0; y < s.y1; ++y) {
        std::uint32_t* row = framePixels + y * screenWidth;
        const std::uint8_t* grey = backgroundTexture.data() + y * screenWidth;
        int x = s.x0;
        if constexpr (std::endian::native == std::endian::little) {
            for (; x + 16 <= s.x1; x += 16) spreadGreys(grey + x, row + x);
        }
        for (; x < s.x1; ++x) row[x] = grey[x] * 0x010101u;
    }
}

ZORV_VECTOR_LOOP(dimRect, (int x0, int y0, int x1, int y1), (x0, y0, x1, y1)) {
    const Span s = clipToScreen(x0, y0, x1, y1);
    if (s.empty()) return;
    const std::uint16_t f = static_cast<std::uint16_t>(dimFactor());
    for (int y = s.y0; y < s.y1; ++y) {
        std::uint32_t* row = framePixels + y * screenWidth;
        int x = s.x0;
        for (; x + 8 <= s.x1; x += 8) {
            // Two bytes to a 16-bit lane, each multiplied apart: a byte times
            // 32 fits, and the high byte is taken as four times its value so
            // that masking replaces the shift back. The unused top byte is
            // darkened too.
            ByteLanes v;
            std::memcpy(&v, row + x, sizeof v);
            const ByteLanes low = ((v & 0x00FF) * f) >> 6;
            const ByteLanes high = (((v >> 6) & 0x03FC) * f) & 0xFF00;
            const ByteLanes dimmed = low | high;
            std::memcpy(row + x, &dimmed, sizeof dimmed);
        }
        for (; x < s.x1; ++x) row[x] = dimPixel(row[x], f);
    }
}

} // namespace zorv
