#include "frame_fixture.hpp"

#include <climits>
#include <vector>

namespace zorv {
namespace {

using drawtest::untouched;

class ViewTest : public drawtest::FrameTest {
  protected:
    void put(int row, int column, Cell value) {
        for (World& w : worlds) w[static_cast<std::size_t>(row * 64 + column)] = value;
    }

    // The grey block of a barrier cell, where its pixels are on the screen.
    void expectBarrierAt(int x, int y) {
        for (int sy = 0; sy < 32; ++sy)
            for (int sx = 0; sx < 32; ++sx) {
                if (x + sx < 0 || x + sx >= 640 || y + sy < 0 || y + sy >= 480) continue;
                const std::uint32_t want = sx == 31 || sy == 31 ? 0x999999u
                                           : sx == 0 || sy == 0 ? 0xFFFFFFu
                                                                : 0xCCCCCCu;
                if (pixel(x + sx, y + sy) == want) continue;
                keepPicture();
                FAIL() << "no barrier tile at " << x << "," << y << " (pixel " << sx << "," << sy
                       << ")";
            }
    }

    std::vector<std::uint32_t> region(int x, int y) {
        std::vector<std::uint32_t> pixels;
        for (int sy = 0; sy < 32; ++sy)
            for (int sx = 0; sx < 32; ++sx) pixels.push_back(pixel(x + sx, y + sy));
        return pixels;
    }
};

TEST_F(ViewTest, CameraEasesASixteenthTruncatingTowardZero) {
    cameraTargetX = -1168;
    cameraTargetY = 500;
    const int firstSteps[] = {-73, -141, -205, -265};
    for (int expected : firstSteps) {
        easeCamera();
        EXPECT_EQ(cameraX, expected);
    }
    for (int tick = 4; tick < 75; ++tick) easeCamera();
    EXPECT_EQ(cameraX, -1152);
    easeCamera(); // the 76th tick
    EXPECT_EQ(cameraX, -1153);
    for (int tick = 0; tick < 100; ++tick) easeCamera();
    EXPECT_EQ(cameraX, -1153) << "rests short of a target away from zero";
    EXPECT_EQ(cameraY, 485);

    cameraX = -1168;
    cameraTargetX = -1136;
    for (int tick = 0; tick < 200; ++tick) easeCamera();
    EXPECT_EQ(cameraX, -1136) << "reaches a target toward zero";

    // Values no source produces still ease without overflow.
    cameraX = INT_MAX;
    cameraTargetX = INT_MAX;
    cameraY = INT_MIN;
    cameraTargetY = INT_MIN;
    easeCamera();
}

struct CameraCase {
    int cameraX, cameraY;
    int row, column;
    int x, y; // where the tile is drawn
};

TEST_F(ViewTest, TilesStandWhereTheCameraPutsThem) {
    const CameraCase cases[] = {
        {0, 0, 1, 1, 0, 0},     {0, 0, 15, 20, 608, 448},  {0, 0, 1, 0, -32, 0},
        {-16, 0, 1, 1, -16, 0}, {-16, 0, 1, 21, 624, 0},   {-1168, -1240, 47, 47, 304, 232},
        {100, 0, 1, 63, 36, 0}, // left of column 0 on the screen is column 63
        {100, 0, 1, 0, 68, 0},  {0, 2000, 2, 5, 128, -16}, {5, -7, 3, 4, 101, 57},
    };
    for (const CameraCase& c : cases) {
        for (World& w : worlds) w.fill(0);
        put(c.row, c.column, Barrier);
        cameraX = c.cameraX;
        cameraY = c.cameraY;
        clear();
        drawWorldView();
        expectBarrierAt(c.x, c.y);
        if (HasFailure()) return;
    }
}

// Only the tiles that reach the screen are asked for: an explosion in the
// first column or row beyond the right or bottom edge would flash onto it.
TEST_F(ViewTest, TilesBeyondTheRightAndBottomEdgesAreNotDrawn) {
    put(5, 21, 240);
    put(16, 5, 240);
    drawWorldView();
    for (int y = 0; y < 480; ++y) EXPECT_EQ(pixel(639, y), grey(639, y)) << y;
    for (int x = 0; x < 640; ++x) EXPECT_EQ(pixel(x, 479), grey(x, 479)) << x;
}

TEST_F(ViewTest, EveryCameraCoversTheWholeScreen) {
    const int cameras[][2] = {{0, 0}, {-1, -1}, {1000, -1999}, {2047, 31}, {-1168, -1240}};
    for (const auto& camera : cameras) {
        cameraX = camera[0];
        cameraY = camera[1];
        clear();
        drawWorldView();
        EXPECT_EQ(countNot(untouched), screenPixels) << camera[0] << "," << camera[1];
    }
}

// Where the view wraps, row 63 stands just above row 0 but is drawn after it:
// its tile covers the flash of row 0 reaching up, while its own flash
// reaching down stays on row 0's tile.
TEST_F(ViewTest, LaterTilesCoverEarlierFlashes) {
    cameraY = 100; // row 0 at y 68, row 63 at y 36
    put(0, 5, 240);
    put(63, 5, Barrier);
    put(63, 8, 240);
    put(0, 8, Barrier);
    drawWorldView();
    expectBarrierAt(128, 36);
    EXPECT_EQ(pixel(230, 68), 0xF8F820u);
    EXPECT_EQ(pixel(230, 91), 0xF8F820u);
    EXPECT_EQ(pixel(230, 92), 0xCCCCCCu);
}

// The view lays each row's band with the background before its tiles go on
// top; the picture must be the one that drawing every visible tile on its own,
// in world order, gives. Worlds full of every value, flashes of every size
// among them, under cameras on and off the tile grid and across the wrap.
TEST_F(ViewTest, EqualsEveryVisibleTileDrawnOnItsOwnInWorldOrder) {
    seedRandom(77);
    for (World& w : worlds)
        for (Cell& cell : w) cell = static_cast<Cell>(nextRandom() & 255);
    for (int n = 0; n < 600; ++n) put(nextRandom() & 63, nextRandom() & 63, nextRandom() & 31);
    const int cameras[][2] = {{0, 0}, {-16, -5}, {1000, -1999}, {2047, 31}, {-1168, -1240}};
    for (const auto& camera : cameras) {
        cameraX = camera[0];
        cameraY = camera[1];
        seedRandom(5);
        clear();
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < 64; ++c) {
                const int x = static_cast<int>((static_cast<unsigned>(cameraX) + 32u * c) & 2047u);
                const int y = static_cast<int>((static_cast<unsigned>(cameraY) + 32u * r) & 2047u);
                if (x >= 672 || y >= 512) continue;
                const Cell v = worlds[0][static_cast<std::size_t>(r * 64 + c)];
                const int matches = (worlds[0][static_cast<std::size_t>(r * 64 + c)] == v) +
                                    (worlds[1][static_cast<std::size_t>(r * 64 + c)] == v) +
                                    (worlds[2][static_cast<std::size_t>(r * 64 + c)] == v);
                drawTile(x - 32, y - 32, v, matches);
            }
        drawHud();
        const std::vector<std::uint32_t> want(framePixels, framePixels + screenPixels);
        seedRandom(5);
        clear();
        drawWorldView();
        const std::vector<std::uint32_t> got(framePixels, framePixels + screenPixels);
        if (got != want) keepPicture();
        EXPECT_TRUE(got == want) << "camera " << camera[0] << "," << camera[1];
    }
}

struct MatchCase {
    Cell red, green, blue;
    int shown; // currentWorld, latch included
    int matchCount;
};

// Each tile is told how many worlds hold the shown world's value at its index.
TEST_F(ViewTest, TilesKnowHowManyWorldsAgree) {
    const MatchCase cases[] = {{Rock, Rock, Rock, 0, 3},   {Rock, Rock, Empty, 0, 2},
                               {Rock, Empty, Rock, 0, 2},  {Rock, Earth, 0, 0, 1},
                               {Rock, 20, 20, 0, 1},       {Empty, Rock, Rock, 1, 2},
                               {Empty, Rock, Empty, 1, 1}, {Empty, Rock, Empty, 17, 1},
                               {Rock, Rock, Empty, 18, 1}, {Empty, Rock, Empty, 18, 2}};
    const int x = 5 * 32 - 32, y = 7 * 32 - 32;
    for (const MatchCase& c : cases) {
        for (World& w : worlds) w.fill(0);
        worlds[0][7 * 64 + 5] = c.red;
        worlds[1][7 * 64 + 5] = c.green;
        worlds[2][7 * 64 + 5] = c.blue;
        currentWorld = c.shown;
        tickCount = 3;
        clear();
        seedRandom(21);
        drawWorldView();
        const std::vector<std::uint32_t> drawn = region(x, y);
        clear();
        seedRandom(21);
        drawTile(x, y, worlds[static_cast<std::size_t>(c.shown & 3)][7 * 64 + 5], c.matchCount);
        EXPECT_EQ(drawn, region(x, y)) << "world " << c.shown << " expects " << c.matchCount;
        if (HasFailure()) return;
    }
}

TEST_F(ViewTest, HudClosesTheFrameInPlay) {
    for (World& w : worlds) w.fill(Earth);
    gameState = GameState::Playing;
    drawWorldView();
    EXPECT_EQ(pixel(350, 20), 0u);
    EXPECT_EQ(pixel(350, 32), 0xFFCCCCu);
    gameState = GameState::Title;
    drawWorldView();
    EXPECT_EQ(pixel(350, 20), 0xCC9966u);
}

} // namespace
} // namespace zorv
