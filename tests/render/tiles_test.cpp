#include "frame_fixture.hpp"

#include <climits>

namespace zorv {
namespace {

using drawtest::drawsSince;
using drawtest::rowsPicked;
using drawtest::spriteShows;
using drawtest::untouched;

struct Bevel {
    std::uint32_t light, mid, dark;
};
constexpr Bevel red = {0xFFCCCC, 0xCC9966, 0x660000};
constexpr Bevel green = {0xCCFFCC, 0x66CC66, 0x006600};
constexpr Bevel blue = {0xCCCCFF, 0x6699FF, 0x000099};
constexpr Bevel greyBevel = {0xFFFFFF, 0xCCCCCC, 0x999999};
constexpr std::array<Bevel, 3> worldBevels = {red, green, blue};

// The dark right and bottom edges go on last, so they own the corners they
// share with the light edges.
std::uint32_t bevelAt(const Bevel& b, int sx, int sy) {
    if (sx == 31 || sy == 31) return b.dark;
    if (sx == 0 || sy == 0) return b.light;
    return b.mid;
}

class TileTest : public drawtest::FrameTest {
  protected:
    bool onScreen(int x, int y) { return x >= 0 && x < 640 && y >= 0 && y < 480; }

    // The terrain a tile of value shows at pixel (sx, sy) when nothing stands on it.
    std::uint32_t groundAt(int value, int x, int y, int sx, int sy) {
        if (value < 16) return grey(x + sx, y + sy);
        return bevelAt(worldBevels[static_cast<std::size_t>(currentWorld & 3)], sx, sy);
    }

    // Every on-screen pixel of the tile, and nothing outside it, as expected.
    template <class Expected> void expectTile(int x, int y, Expected expected) {
        for (int sy = 0; sy < 32; ++sy)
            for (int sx = 0; sx < 32; ++sx) {
                if (!onScreen(x + sx, y + sy)) continue;
                if (pixel(x + sx, y + sy) == expected(sx, sy)) continue;
                keepPicture();
                FAIL() << "tile at " << x << "," << y << " pixel " << sx << "," << sy << " is "
                       << std::hex << pixel(x + sx, y + sy) << " not " << expected(sx, sy);
            }
        int changedOutside = countNot(untouched);
        for (int sy = 0; sy < 32; ++sy)
            for (int sx = 0; sx < 32; ++sx)
                if (onScreen(x + sx, y + sy) && pixel(x + sx, y + sy) != untouched)
                    --changedOutside;
        if (changedOutside == 0) return;
        keepPicture();
        ADD_FAILURE() << "tile at " << x << "," << y << " drew outside itself";
    }
};

struct Place {
    int x, y;
};
// Wholly on the screen, and cut by each edge.
constexpr Place places[] = {{64, 96}, {-5, 200}, {620, 460}, {300, -31}, {-20, -20}};

TEST_F(TileTest, OpenGroundShowsTheBackgroundUndimmed) {
    for (const Place& p : places) {
        clear();
        drawTile(p.x, p.y, 0, 3);
        expectTile(p.x, p.y, [&](int sx, int sy) { return grey(p.x + sx, p.y + sy); });
    }
}

TEST_F(TileTest, EarthIsTheRaisedBlockOfTheShownWorld) {
    for (int world = 0; world < 3; ++world)
        for (int latch : {0, 16}) {
            currentWorld = world + latch;
            for (const Place& p : places) {
                clear();
                drawTile(p.x, p.y, Earth, 3);
                expectTile(p.x, p.y, [&](int sx, int sy) {
                    return bevelAt(worldBevels[static_cast<std::size_t>(world)], sx, sy);
                });
            }
        }
    currentWorld = 1;
    clear();
    drawTile(100, 100, Earth, 3);
    EXPECT_EQ(pixel(100, 100), 0xCCFFCCu);
    EXPECT_EQ(pixel(131, 100), 0x006600u);
    EXPECT_EQ(pixel(100, 131), 0x006600u);
}

// The barrier and everything whose low four bits are 5 (of the values that
// occur, explosion phase 245) show the grey block alone in any world.
TEST_F(TileTest, BarrierAndKindFiveShowTheGreyBlock) {
    for (int value : {33, 245, 5, 21, 37}) {
        for (int world = 0; world < 3; ++world) {
            currentWorld = world;
            clear();
            seedRandom(3);
            drawTile(200, 150, value, 3);
            expectTile(200, 150, [](int sx, int sy) { return bevelAt(greyBevel, sx, sy); });
            EXPECT_EQ(drawsSince(3), 0) << value;
        }
        clear();
        drawTile(-8, 470, value, 3);
        expectTile(-8, 470, [](int sx, int sy) { return bevelAt(greyBevel, sx, sy); });
    }
}

struct FlashCase {
    int value;
    int reach;
    std::uint32_t colour;
};

// Explosions flash widest and brightest at their start and end, black on the
// tile alone at their middle.
TEST_F(TileTest, ExplosionFlashReachesIntoNeighbours) {
    const FlashCase cases[] = {{240, 24, 0xF8F820}, {243, 15, 0x9B9B14}, {244, 12, 0x7C7C10},
                               {246, 6, 0x3E3E08},  {247, 3, 0x1F1F04},  {248, 0, 0x000000},
                               {249, 3, 0x1F1F04},  {252, 12, 0x7C7C10}, {255, 21, 0xD9D91C}};
    for (const FlashCase& c : cases) {
        clear();
        seedRandom(3);
        drawTile(200, 200, c.value, 3);
        EXPECT_EQ(drawsSince(3), 0) << c.value;
        const int lo = 200 - c.reach, hi = 231 + c.reach;
        int flashed = 0;
        for (int y = lo - 1; y <= hi + 1; ++y)
            for (int x = lo - 1; x <= hi + 1; ++x) {
                const bool inside = x >= lo && x <= hi && y >= lo && y <= hi;
                flashed += inside;
                ASSERT_EQ(pixel(x, y), inside ? c.colour : untouched)
                    << "value " << c.value << " at " << x << "," << y;
            }
        EXPECT_EQ(countNot(untouched), flashed) << c.value;
    }
}

// A tile wholly off the screen is still asked for, so that its flash shows.
TEST_F(TileTest, OffScreenFlashReachesOntoTheScreen) {
    drawTile(-32, -32, 240, 3);
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(pixel(i, 23), 0xF8F820u);
        EXPECT_EQ(pixel(23, i), 0xF8F820u);
    }
    EXPECT_EQ(pixel(24, 0), untouched);
    EXPECT_EQ(pixel(0, 24), untouched);
    EXPECT_EQ(countNot(untouched), 24 * 24);

    clear();
    drawTile(645, 100, 240, 0);
    EXPECT_EQ(pixel(621, 76), 0xF8F820u);
    EXPECT_EQ(pixel(639, 155), 0xF8F820u);
    EXPECT_EQ(pixel(620, 100), untouched);
    EXPECT_EQ(countNot(untouched), 19 * 80);
}

// Off the screen by more than any flash reaches, no value at any match count
// and no coordinate, however large, writes a pixel.
TEST_F(TileTest, WhollyOffScreenTilesDrawNothing) {
    const Place far[] = {{-100, 50},      {700, 50},    {50, -100},         {50, 520},
                         {INT_MIN, 0},    {0, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MAX - 16, 0},
                         {INT_MIN, 4000}, {-57, -57}};
    for (const Place& p : far)
        for (int value = 0; value < 256; ++value)
            for (int match = 0; match < 4; ++match) drawTile(p.x, p.y, value, match);
    EXPECT_EQ(countNot(untouched), 0);
}

TEST_F(TileTest, DisagreementDarkensTheTileOnly) {
    tickCount = 0; // the pulse halves every channel
    for (int match : {0, 1, 2, 3}) {
        clear();
        drawTile(100, 100, Earth, match);
        const bool dim = match != 3;
        EXPECT_EQ(pixel(110, 110), dim ? 0x664C33u : 0xCC9966u) << match;
        EXPECT_EQ(pixel(100, 110), dim ? 0x7F6666u : 0xFFCCCCu) << match;
    }
    clear();
    drawTile(100, 100, 240, 1);
    EXPECT_EQ(pixel(100, 100), 0x7C7C10u);
    EXPECT_EQ(pixel(131, 131), 0x7C7C10u);
    EXPECT_EQ(pixel(99, 100), 0xF8F820u);
    EXPECT_EQ(pixel(132, 131), 0xF8F820u);

    tickCount = 16; // the pulse at its darkest
    clear();
    drawTile(100, 100, 0, 2);
    for (int sy = 0; sy < 32; ++sy)
        for (int sx = 0; sx < 32; ++sx) ASSERT_EQ(pixel(100 + sx, 100 + sy), 0u);
}

struct ObjectCase {
    int value;
    int plane;
    int orientation;
    enum { White, Random, Light } colour;
};

// Every object over its terrain, every row drawn when all worlds agree; cords
// and movers take their colour from the first random number.
TEST_F(TileTest, ObjectsShowTheirSpriteOverTheTerrain) {
    const ObjectCase cases[] = {{2, 8, 0, ObjectCase::White},   {18, 8, 0, ObjectCase::White},
                                {34, 8, 0, ObjectCase::White},  {3, 1, 0, ObjectCase::Random},
                                {19, 1, 0, ObjectCase::Random}, {4, 2, 0, ObjectCase::Light},
                                {20, 2, 0, ObjectCase::Light},  {11, 2, 0, ObjectCase::Light},
                                {27, 2, 0, ObjectCase::Light},  {36, 2, 0, ObjectCase::Light},
                                {7, 4, 2, ObjectCase::Random},  {8, 4, 1, ObjectCase::Random},
                                {9, 4, 3, ObjectCase::Random},  {10, 4, 0, ObjectCase::Random},
                                {23, 4, 2, ObjectCase::Random}, {26, 4, 0, ObjectCase::Random}};
    for (int world = 0; world < 3; ++world)
        for (const ObjectCase& c : cases)
            for (const Place& p : places) {
                currentWorld = world;
                clear();
                seedRandom(11);
                const std::uint32_t randomColour = static_cast<std::uint32_t>(nextRandom());
                seedRandom(11);
                drawTile(p.x, p.y, c.value, 3);
                const std::uint32_t colour = c.colour == ObjectCase::White ? 0xFFFFFFu
                                             : c.colour == ObjectCase::Random
                                                 ? randomColour
                                                 : worldBevels[world].light;
                expectTile(p.x, p.y, [&](int sx, int sy) {
                    return spriteShows(c.plane, c.orientation, sx, sy)
                               ? colour
                               : groundAt(c.value, p.x, p.y, sx, sy);
                });
                if (p.y >= 0 && p.y <= 448) {
                    EXPECT_EQ(drawsSince(11), 32 + (c.colour == ObjectCase::Random))
                        << "value " << c.value;
                }
            }
}

// Facing up, down, left, right: as stored, upside down, mirrored across the
// diagonal, turned a quarter clockwise.
TEST_F(TileTest, PlayerTurnsWithFacing) {
    for (int f = 0; f < 4; ++f) {
        facing = f;
        clear();
        drawTile(300, 200, Player, 3);
        expectTile(300, 200, [&](int sx, int sy) {
            return spriteShows(playerPlane, f, sx, sy) ? 0xFFFFFFu : grey(300 + sx, 200 + sy);
        });
    }
}

TEST_F(TileTest, KindsWithoutSpriteShowTerrainOnly) {
    for (int value : {0, 1, 6, 12, 13, 14, 15, 16, 17, 22, 28, 29, 30, 31, 32, 49, 60}) {
        clear();
        seedRandom(3);
        drawTile(64, 64, value, 3);
        EXPECT_EQ(drawsSince(3), 0) << value;
        expectTile(64, 64, [&](int sx, int sy) { return groundAt(value, 64, 64, sx, sy); });
    }
}

// The fewer worlds agree, the more rows the rock loses: steps of 1 or 2 rows
// for two worlds, 1 or 3 for one, 1 to 4 for none.
TEST_F(TileTest, SpriteRowsThinOutWithDisagreement) {
    for (int match = 0; match < 4; ++match)
        for (std::uint32_t seed : {2u, 99u, 31337u}) {
            clear();
            seedRandom(seed);
            drawTile(100, 200, Rock, match);
            const std::set<int> rows = rowsPicked(seed, 200, 232, 3 - match);
            for (int y = 200; y < 231; ++y) {
                bool shown = false;
                for (int x = 100; x < 132; ++x) shown |= pixel(x, y) == 0xFFCCCCu;
                EXPECT_EQ(shown, rows.count(y) == 1)
                    << "match " << match << " seed " << seed << " row " << y;
            }
        }
}

} // namespace
} // namespace zorv
