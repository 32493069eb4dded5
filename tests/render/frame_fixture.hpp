// What the drawing tests share: a frame with guard words on both sides (so a
// write past either end shows), the game values the drawing reads set to a
// known state, a picture of the frame left behind when a test fails, and
// checks for text and sprites.
#pragma once

#include "common/common.hpp"
#include "frame_png.hpp"
#include "render/render.hpp"
#include "world/world.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace zorv::drawtest {

// Never drawn by the game: no font, tile or sprite colour is this.
inline constexpr std::uint32_t untouched = 0x00123456;
inline constexpr std::uint32_t guardWord = 0xDEADBEEF;
inline constexpr int guardWords = 4096;

// The sprites as 32 rows of bits, bit c for column c, in plane order cord,
// rock, mover, player: an independent copy of the art to check against.
inline constexpr std::array<std::array<std::uint32_t, 32>, 4> spriteRows = {{
    {0x00000000, 0x00000000, 0x001FF000, 0x003FF800, 0x007FFC00, 0x00FFFE00, 0x01FFFF00,
     0x03EFEF80, 0x07C7C7C0, 0x0F8FE3E0, 0x1F1FF1F0, 0x3E3C78F8, 0x7C783C7C, 0x78F01E3C,
     0x7DE00F7C, 0x7FC007FC, 0x7F8003FC, 0x7F8003FC, 0x7FC007FC, 0x7DE00F7C, 0x78F01E3C,
     0x3C783C78, 0x1E3C78F0, 0x0F1FF1E0, 0x078FE3C0, 0x03C7C780, 0x01EFEF00, 0x00FFFE00,
     0x007FFC00, 0x003FF800, 0x001FF000, 0x00000000},
    {0x00003800, 0x00607F00, 0x00F9FF80, 0x01FFFFC0, 0x03FFFFE0, 0x07FFFFE0, 0x07FFFFF0,
     0x0FFFFFF0, 0x1FFFFFF8, 0x1FFFFFF8, 0x3FFFFFF8, 0x3FFFFFF8, 0x3FFFFFFC, 0x3FFFFFFC,
     0x3FFFFFFC, 0x7FFFFFFC, 0x7FFFFFFC, 0x7FFFFFFE, 0x7FFFFFFE, 0x7FFFFFFE, 0x7FFFFFFE,
     0x7FFFFFFE, 0x7FFFFFFE, 0x3FFFFFFE, 0x3FFFFFFE, 0x3FFFFFFC, 0x1FFFFFFC, 0x1FFFFFF8,
     0x0FFFFFF8, 0x07CFF7E0, 0x0187E0C0, 0x00000000},
    {0x00010000, 0x00038000, 0x00038000, 0x0007C000, 0x0007C000, 0x000FE000, 0x060FE0C0,
     0x0F1FF1E0, 0x0F1FF1E0, 0x063FF8C0, 0x093FF920, 0x0F7FFDE0, 0x0F7FFDE0, 0x0FFFFFE0,
     0x0FFFFFE0, 0x0FFFFFE0, 0x0FFFFFE0, 0x0FFFFFE0, 0x0FFFFFE0, 0x0FFFFFE0, 0x0FFFFFE0,
     0x0FFFFFE0, 0x0FFFFFE0, 0x1FFEFFF0, 0x1FFEFFF0, 0x3FFC7FF8, 0x3FFC7FF8, 0x7FF83FFC,
     0x7FF83FFC, 0xFFF01FFE, 0xFFF01FFE, 0x00000000},
    {0x00000000, 0xAA800155, 0xAA800155, 0xFF8001FF, 0x7E00007E, 0x7E00007E, 0x7E00007E,
     0x7E00007E, 0x7E00007E, 0x3F0000FC, 0x3F0000FC, 0x3F0000FC, 0x3F8001FC, 0x3F8181FC,
     0x3F8181FC, 0x1FC7E3F8, 0x1FCFF3F8, 0x1FCFF3F8, 0x1FEFF7F8, 0x0FEFF7F0, 0x0FE7E7F0,
     0x0FE3C7F0, 0x07F00FE0, 0x07FC3FE0, 0x03FFFFC0, 0x03FFFFC0, 0x01FFFF80, 0x00FFFF00,
     0x007FFE00, 0x001FF800, 0x0007E000, 0x00000000},
}};

inline int planeSlot(int plane) { return plane == 1 ? 0 : plane == 2 ? 1 : plane == 4 ? 2 : 3; }

// Whether pixel (sx, sy) of a sprite square shows the sprite, in the words of
// the orientations: as stored, upside down, mirrored on the main diagonal,
// turned a quarter clockwise.
inline bool spriteShows(int plane, int orientation, int sx, int sy) {
    int row = sy, column = sx;
    if (orientation == 1) row = 31 - sy;
    if (orientation == 2) row = sx, column = sy;
    if (orientation == 3) row = 31 - sx, column = sy;
    return (spriteRows[static_cast<std::size_t>(planeSlot(plane))][static_cast<std::size_t>(row)] >>
                column &
            1) != 0;
}

// How many random numbers were taken since seedRandom(seed): the position in
// a fresh run of the seed of the next three numbers.
inline int drawsSince(std::uint32_t seed) {
    const int a = nextRandom(), b = nextRandom(), c = nextRandom();
    seedRandom(seed);
    int p = nextRandom(), q = nextRandom(), r = nextRandom();
    for (int n = 0; n < 100000; ++n) {
        if (p == a && q == b && r == c) return n;
        p = q;
        q = r;
        r = nextRandom();
    }
    return -1;
}

// The sprite rows a run of random numbers picks: the first visible one, then
// (r & mask) + 1 further for each number r, one number after every drawn row.
inline std::set<int> rowsPicked(std::uint32_t seed, int first, int end, int mask) {
    seedRandom(seed);
    std::set<int> rows;
    for (int y = first; y < end; y += (nextRandom() & mask) + 1) rows.insert(y);
    return rows;
}

class FrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::fill(storage.begin(), storage.end(), guardWord);
        clear();
        framePixels = storage.data() + guardWords;
        for (int i = 0; i < screenPixels; ++i)
            backgroundTexture[static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>((i * 7 + i / screenWidth * 3) & 31);
        gameState = GameState::Title;
        currentWorld = 0;
        facing = 0;
        tickCount = 0;
        cameraX = cameraY = cameraTargetX = cameraTargetY = 0;
        cordsLinked = 0;
        highScore = 0;
        for (World& w : worlds) w.fill(0);
        seedRandom(1);
    }

    void TearDown() override {
        EXPECT_TRUE(guardsIntact()) << "a drawing wrote outside the frame";
        if (HasFailure()) keepPicture();
    }

    // Writes the frame as it is now to <suite>.<test>.png in the working
    // directory, once per test: helpers call it at their first failure, so
    // that the picture shows the failing frame rather than the last one.
    void keepPicture() {
        if (pictureKept) return;
        pictureKept = true;
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        zorv::testing::writeFramePng(name + ".png", frame());
    }

    std::uint32_t* frame() { return storage.data() + guardWords; }
    void clear() { std::fill_n(storage.begin() + guardWords, screenPixels, untouched); }
    std::uint32_t& pixel(int x, int y) { return frame()[y * screenWidth + x]; }

    bool guardsIntact() const {
        return std::all_of(storage.begin(), storage.begin() + guardWords,
                           [](std::uint32_t w) { return w == guardWord; }) &&
               std::all_of(storage.end() - guardWords, storage.end(),
                           [](std::uint32_t w) { return w == guardWord; });
    }

    int countNot(std::uint32_t value) {
        return static_cast<int>(std::count_if(frame(), frame() + screenPixels,
                                              [value](std::uint32_t p) { return p != value; }));
    }

    std::uint32_t grey(int x, int y) {
        return backgroundTexture[static_cast<std::size_t>(y * screenWidth + x)] * 0x010101u;
    }

    // Every lit font pixel of the text's coloured copy shows colour in the
    // top-left pixel of its block, and no unlit one does. (x, y) is where the
    // text was asked for; a shadowed text's copy stands `lift` up and left.
    void expectText(int x, int y, const char* text, int scale, std::uint32_t colour, int lift = 0) {
        for (int k = 0; text[k] != '\0'; ++k) {
            const int code = static_cast<unsigned char>(text[k]);
            if (code < '0' || code > 'Z') continue;
            const Glyph& g = fontGlyphs[static_cast<std::size_t>(code - '0')];
            for (int r = 0; r < 5; ++r)
                for (int c = 0; c < 8; ++c) {
                    const int px = x - lift + 8 * scale * k + c * scale;
                    const int py = y - lift + r * scale;
                    const bool lit = (g[static_cast<std::size_t>(r)] >> (7 - c) & 1) != 0;
                    if ((pixel(px, py) == colour) == lit) continue;
                    keepPicture();
                    ADD_FAILURE() << "text " << text << " glyph " << k << " row " << r << " column "
                                  << c << (lit ? " unlit" : " lit");
                }
        }
    }

    void expectShadowText(int x, int y, const char* text, int scale, std::uint32_t colour) {
        expectText(x, y, text, scale, colour, scale > 3 ? 2 : 1);
    }

  private:
    bool pictureKept = false;
    std::array<std::uint32_t, screenPixels + 2 * guardWords> storage{};
};

} // namespace zorv::drawtest
