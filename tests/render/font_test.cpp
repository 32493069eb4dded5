#include "frame_fixture.hpp"
#include "golden.hpp"

#include <algorithm>
#include <climits>
#include <vector>

namespace zorv {
namespace {

using drawtest::untouched;
using FontTest = drawtest::FrameTest;

constexpr std::uint32_t ink = 0xFF8000;

TEST_F(FontTest, TableHoldsTheGameGlyphs) {
    const Glyph zero = {0xFE, 0xC6, 0xE6, 0xE6, 0xFE};
    const Glyph colon = {0x38, 0x38, 0x00, 0x38, 0x38};
    const Glyph a = {0x7E, 0x66, 0xFE, 0xE6, 0xE6};
    const Glyph z = {0xFE, 0x06, 0xFE, 0xC0, 0xFE};
    EXPECT_EQ(fontGlyphs['0' - '0'], zero);
    EXPECT_EQ(fontGlyphs[':' - '0'], colon);
    EXPECT_EQ(fontGlyphs['@' - '0'], Glyph{});
    EXPECT_EQ(fontGlyphs['A' - '0'], a);
    EXPECT_EQ(fontGlyphs['Z' - '0'], z);
    for (const Glyph& g : fontGlyphs)
        for (std::uint8_t row : g) EXPECT_EQ(row & 1, 0) << "the eighth column is the gap";
}

// Every glyph, at the smallest scale and at one that shows the blocks, lights
// exactly the pixels of its table rows and nothing else.
TEST_F(FontTest, EveryGlyphDrawsItsTableRows) {
    for (int scale : {1, 3}) {
        for (int code = '0'; code <= 'Z'; ++code) {
            clear();
            const int x0 = 100, y0 = 50;
            drawGlyph(y0 * screenWidth + x0, code, scale, ink);
            const Glyph& g = fontGlyphs[static_cast<std::size_t>(code - '0')];
            int lit = 0;
            for (int y = 0; y < 5 * scale; ++y)
                for (int x = 0; x < 8 * scale; ++x) {
                    const bool on = (g[static_cast<std::size_t>(y / scale)] >> (7 - x / scale) & 1);
                    lit += on;
                    ASSERT_EQ(pixel(x0 + x, y0 + y), on ? ink : untouched)
                        << "code " << code << " scale " << scale << " at " << x << "," << y;
                }
            ASSERT_EQ(countNot(untouched), lit) << "code " << code << " drew outside its cell";
        }
    }
}

// Every glyph of the font, "0" to "Z" in code order, eleven to a row at
// scale 4, white on black: the picture that tests/golden/font.png holds.
TEST_F(FontTest, EveryGlyphLooksAsInTheGoldenPicture) {
    if (!zorv::testing::canReadPng()) GTEST_SKIP() << "this build reads no PNG files";
    constexpr int scale = 4, perRow = 11, cellWidth = 40, cellHeight = 28, margin = 8;
    constexpr int width = 2 * margin + perRow * cellWidth - (cellWidth - 8 * scale);
    constexpr int rows = (glyphCount + perRow - 1) / perRow;
    constexpr int height = 2 * margin + rows * cellHeight - (cellHeight - 5 * scale);
    std::fill_n(frame(), screenPixels, 0u);
    for (int k = 0; k < glyphCount; ++k) {
        const int x = margin + k % perRow * cellWidth;
        const int y = margin + k / perRow * cellHeight;
        drawGlyph(y * screenWidth + x, '0' + k, scale, 0xFFFFFF);
    }
    std::vector<std::uint32_t> picture;
    for (int y = 0; y < height; ++y)
        picture.insert(picture.end(), frame() + y * screenWidth, frame() + y * screenWidth + width);
    EXPECT_TRUE(zorv::testing::matchesGolden("font", picture, width, height));
}

TEST_F(FontTest, ZeroAtScaleTwoFillsItsTopRow) {
    drawGlyphs(20 * screenWidth + 10, "0", 2, ink);
    for (int y : {20, 21}) {
        for (int x = 10; x <= 23; ++x) EXPECT_EQ(pixel(x, y), ink) << x << "," << y;
        EXPECT_EQ(pixel(24, y), untouched);
        EXPECT_EQ(pixel(25, y), untouched);
    }
}

TEST_F(FontTest, OneAtScaleOneLightsColumnsOneToFour) {
    drawGlyph(0, '1', 1, ink);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(pixel(x, 0) == ink, x >= 1 && x <= 4) << x;
}

TEST_F(FontTest, TextsOfBlanksOrNothingDrawNothing) {
    drawGlyphs(1000, "", 2, ink);
    drawGlyphs(1000, "@@@@", 8, ink);
    drawShadowText(20000, "@@", 6, ink);
    drawGlyph(1000, 45, 2, ink);
    drawGlyph(1000, 97, 2, ink);
    drawGlyph(1000, -200, 2, ink);
    drawGlyph(1000, '0', 0, ink);
    drawGlyph(1000, '0', -3, ink);
    EXPECT_EQ(countNot(untouched), 0);
}

// The pen takes its full step over blanks and over codes the font lacks.
TEST_F(FontTest, PenAdvancesOverEveryCharacter) {
    for (int scale : {1, 2, 6}) {
        clear();
        drawGlyphs(10 * screenWidth + 4, "8-@a8", scale, ink);
        // "8" has its top row at columns 1..6.
        for (int k : {0, 4}) {
            const int left = 4 + 8 * scale * k;
            EXPECT_EQ(pixel(left, 10), untouched) << "scale " << scale << " glyph " << k;
            EXPECT_EQ(pixel(left + scale, 10), ink) << "scale " << scale << " glyph " << k;
        }
        EXPECT_EQ(countNot(untouched), 2 * 29 * scale * scale) << "scale " << scale;
    }
}

// The coloured copy stands one pixel up and left of its shadow up to scale 3
// and two from scale 4 on.
TEST_F(FontTest, ShadowLiesBelowAndRightOfTheText) {
    for (int scale : {2, 3, 4, 6}) {
        clear();
        const int x0 = 100, y0 = 100;
        drawShadowText(y0 * screenWidth + x0, "1", scale, ink);
        const int lift = scale > 3 ? 2 : 1;
        // "1" has its top row at columns 1..4.
        const int left = x0 + scale - lift, right = x0 + 5 * scale - 1;
        EXPECT_EQ(pixel(left, y0 - lift), ink) << scale;
        EXPECT_EQ(pixel(left - 1, y0 - lift), untouched) << scale;
        EXPECT_EQ(pixel(left, y0 - lift - 1), untouched) << scale;
        for (int d = 0; d < lift; ++d) EXPECT_EQ(pixel(right - d, y0), 0u) << scale;
        EXPECT_EQ(pixel(right - lift, y0), ink) << scale;
    }
}

// A block is placed by its own pixel index and clipped to the frame: one
// that would run past the right edge stops at column 639 instead of running
// on into the next row, and blocks whose index lies beyond the top or bottom
// keep only their rows inside the frame.
TEST_F(FontTest, TextAtTheEdgesIsClippedToTheFrame) {
    drawGlyph(100 * screenWidth + 636, '0', 6, ink);
    for (int y = 100; y < 106; ++y) {
        for (int x = 636; x < 640; ++x) EXPECT_EQ(pixel(x, y), ink) << x << "," << y;
        EXPECT_EQ(pixel(0, y + 1), untouched) << "the block ran on into row " << y + 1;
        EXPECT_EQ(pixel(1, y + 1), untouched) << "the block ran on into row " << y + 1;
    }
    // The next column's block starts at index 100 * 640 + 642, that is (2, 101).
    EXPECT_EQ(pixel(2, 101), ink);

    clear();
    drawGlyphs(478 * screenWidth + 300, "00", 2, ink);
    for (int x = 300; x < 314; ++x) {
        EXPECT_EQ(pixel(x, 478), ink) << x;
        EXPECT_EQ(pixel(x, 479), ink) << x;
    }
    EXPECT_EQ(countNot(untouched), 2 * 14 * 2);

    clear();
    drawGlyph(-3 * screenWidth + 10, '0', 2, ink);
    // Rows 0 and 1 of "0" start at y -3 and -1: only the lower half of row 1
    // reaches the frame, at y 0; row 2 (E6) starts at y 1.
    EXPECT_EQ(pixel(10, 0), ink);
    EXPECT_EQ(pixel(14, 0), untouched);
    EXPECT_EQ(pixel(10, 1), ink);
    EXPECT_EQ(pixel(14, 1), ink);

    // Far outside the frame, or blocks as large as an int allows: only what
    // lands inside is written (the guards check the rest).
    drawShadowText(0, "WORLD", 8, ink);
    drawGlyphs(INT_MIN, "ZORV", 8, ink);
    drawGlyphs(INT_MAX, "ZORV", 8, ink);
    drawGlyphs(screenPixels - 1, "ZORV", INT_MAX, ink);
    drawShadowText(INT_MIN + 5, "ZORV", 6, ink);
}

} // namespace
} // namespace zorv
