#include "render/render.hpp"

#include <algorithm>
#include <cstdint>

namespace zorv {

// Row bytes top to bottom, one glyph a line in character-code order.
constexpr std::array<Glyph, glyphCount> fontGlyphs = {{
    {0xFE, 0xC6, 0xE6, 0xE6, 0xFE}, // 0
    {0x78, 0x18, 0x18, 0x7E, 0x7E}, // 1
    {0xFC, 0x0C, 0xFC, 0xE0, 0xFE}, // 2
    {0xFE, 0x06, 0x7E, 0x0E, 0xFE}, // 3
    {0xC6, 0xC6, 0xFE, 0x0E, 0x0E}, // 4
    {0xFE, 0xC0, 0xFE, 0x0E, 0xFE}, // 5
    {0xFC, 0xC0, 0xFE, 0xE6, 0xFE}, // 6
    {0xFE, 0x06, 0x06, 0x0E, 0x0E}, // 7
    {0x7E, 0x66, 0xFE, 0xE6, 0xFE}, // 8
    {0xFE, 0xCE, 0xFE, 0x06, 0x7E}, // 9
    {0x38, 0x38, 0x00, 0x38, 0x38}, // :
    {0x18, 0x18, 0x00, 0x18, 0x78}, // ;
    {0x30, 0x60, 0xFE, 0x60, 0x30}, // <
    {0xFE, 0x00, 0x00, 0x00, 0xFE}, // =
    {0x18, 0x0C, 0xFE, 0x0C, 0x18}, // >
    {0xFE, 0x0E, 0x3E, 0x00, 0x38}, // ?
    {0x00, 0x00, 0x00, 0x00, 0x00}, // @
    {0x7E, 0x66, 0xFE, 0xE6, 0xE6}, // A
    {0xFE, 0xCE, 0xFC, 0xCE, 0xFE}, // B
    {0xFE, 0xC0, 0xC0, 0xE0, 0xFE}, // C
    {0xF8, 0xDC, 0xCE, 0xCE, 0xFE}, // D
    {0xFE, 0xC0, 0xF8, 0xE0, 0xFE}, // E
    {0xFE, 0xE0, 0xF8, 0xC0, 0xC0}, // F
    {0xFE, 0xC0, 0xDE, 0xDE, 0xFE}, // G
    {0x66, 0x66, 0xFE, 0xE6, 0xE6}, // H
    {0xFC, 0x30, 0x38, 0x38, 0xFE}, // I
    {0x06, 0x06, 0x06, 0xE6, 0xFE}, // J
    {0xCE, 0xCE, 0xFC, 0xE6, 0xE6}, // K
    {0xC0, 0xC0, 0xE0, 0xE0, 0xFE}, // L
    {0xC6, 0xEE, 0xFE, 0xD6, 0xC6}, // M
    {0xFE, 0xC6, 0xC6, 0xE6, 0xE6}, // N
    {0xFC, 0xCC, 0xCE, 0xCE, 0xFE}, // O
    {0xFE, 0xCE, 0xFE, 0xC0, 0xC0}, // P
    {0xFE, 0xE6, 0xFE, 0x06, 0x06}, // Q
    {0xFE, 0xCE, 0xFC, 0xC6, 0xC6}, // R
    {0x7E, 0x60, 0x7E, 0x0E, 0xFE}, // S
    {0xFE, 0x18, 0x18, 0x38, 0x38}, // T
    {0xC6, 0xC6, 0xCE, 0xCE, 0xFE}, // U
    {0xC6, 0xCC, 0xD8, 0xF0, 0xE0}, // V
    {0xC6, 0xD6, 0xFE, 0xEE, 0xC6}, // W
    {0xE6, 0xEE, 0x38, 0xEE, 0xCE}, // X
    {0xE6, 0xE6, 0xFE, 0x06, 0x7E}, // Y
    {0xFE, 0x06, 0xFE, 0xC0, 0xFE}, // Z
}};
static_assert(sizeof fontGlyphs == glyphCount * glyphRows);

namespace {
constexpr int glyphColumns = 8;
constexpr int shadowStepSmall = screenWidth + 1;
constexpr int shadowStepLarge = 2 * (screenWidth + 1);

// Where a pixel index lies, taking indices before the frame to rows above it.
struct Place {
    std::int64_t x, y;
};

Place placeOf(std::int64_t index) {
    const std::int64_t y = index >= 0 ? index / screenWidth : -((-index - 1) / screenWidth) - 1;
    return {index - y * screenWidth, y};
}

// One lit font pixel. Its place comes from its pixel index alone, as every
// text position is an index; the part of the block that would run past an
// edge of the frame (or wrap into the next row) is dropped.
void fillBlock(std::int64_t index, std::int64_t scale, std::uint32_t colour) {
    const Place at = placeOf(index);
    const auto clampX = [](std::int64_t v) {
        return static_cast<int>(std::clamp<std::int64_t>(v, 0, screenWidth));
    };
    const auto clampY = [](std::int64_t v) {
        return static_cast<int>(std::clamp<std::int64_t>(v, 0, screenHeight));
    };
    fillRect(clampX(at.x), clampY(at.y), clampX(at.x + scale), clampY(at.y + scale), colour);
}

void drawGlyphClipped(std::int64_t position, const Glyph& glyph, int scale, std::uint32_t colour) {
    const std::int64_t rowStep = std::int64_t{scale} * screenWidth;
    for (int r = 0; r < glyphRows; ++r)
        for (int c = 0; c < glyphColumns; ++c)
            if ((glyph[static_cast<std::size_t>(r)] >> (glyphColumns - 1 - c) & 1) != 0)
                fillBlock(position + r * rowStep + std::int64_t{c} * scale, scale, colour);
}

// The same pixels for a glyph cell wholly inside the frame, where no block
// needs clipping: each run of lit columns goes into the frame as one span.
// Every title and notice is drawn this way.
void drawGlyphInside(std::uint32_t* cell, const Glyph& glyph, int scale, std::uint32_t colour) {
    for (int r = 0; r < glyphRows; ++r) {
        const unsigned bits = glyph[static_cast<std::size_t>(r)];
        for (int c = 0; c < glyphColumns;) {
            if ((bits >> (glyphColumns - 1 - c) & 1) == 0) {
                ++c;
                continue;
            }
            int run = 1;
            while (c + run < glyphColumns && (bits >> (glyphColumns - 1 - c - run) & 1) != 0) ++run;
            for (int dy = 0; dy < scale; ++dy)
                std::fill_n(cell + (r * scale + dy) * screenWidth + c * scale, run * scale, colour);
            c += run;
        }
    }
}

bool cellIsInside(Place at, int scale) {
    return at.x >= 0 && at.y >= 0 && at.x + std::int64_t{glyphColumns} * scale <= screenWidth &&
           at.y + std::int64_t{glyphRows} * scale <= screenHeight;
}

// Pen positions may run past the frame on long texts or large scales; they
// are kept in 64 bits so that no sum overflows.
void drawGlyphAt(std::int64_t position, int code, int scale, std::uint32_t colour) {
    if (code < firstGlyphCode || code > lastGlyphCode || scale <= 0) return;
    const Glyph& glyph = fontGlyphs[static_cast<std::size_t>(code - firstGlyphCode)];
    const Place at = placeOf(position);
    if (cellIsInside(at, scale)) {
        drawGlyphInside(framePixels + at.y * screenWidth + at.x, glyph, scale, colour);
    } else {
        drawGlyphClipped(position, glyph, scale, colour);
    }
}

void drawGlyphsAt(std::int64_t position, const char* text, int scale, std::uint32_t colour) {
    const std::int64_t advance = std::int64_t{glyphColumns} * scale;
    for (const char* p = text; *p != '\0'; ++p, position += advance)
        drawGlyphAt(position, static_cast<unsigned char>(*p), scale, colour);
}
} // namespace

void drawGlyph(int position, int code, int scale, std::uint32_t colour) {
    drawGlyphAt(position, code, scale, colour);
}

void drawGlyphs(int position, const char* text, int scale, std::uint32_t colour) {
    drawGlyphsAt(position, text, scale, colour);
}

void drawShadowText(int position, const char* text, int scale, std::uint32_t colour) {
    drawGlyphsAt(position, text, scale, 0);
    const int step = scale > 3 ? shadowStepLarge : shadowStepSmall;
    drawGlyphsAt(std::int64_t{position} - step, text, scale, colour);
}

} // namespace zorv
