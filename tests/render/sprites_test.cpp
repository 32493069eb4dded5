#include "frame_fixture.hpp"

#include <climits>

namespace zorv {
namespace {

using drawtest::drawsSince;
using drawtest::rowsPicked;
using drawtest::spriteShows;
using drawtest::untouched;
using SpriteTest = drawtest::FrameTest;

constexpr std::uint32_t ink = 0x00FF00;
constexpr std::array<int, 4> planes = {cordPlane, rockPlane, moverPlane, playerPlane};

TEST_F(SpriteTest, AtlasHoldsTheFourSpritesInTheirPlanes) {
    for (int row = 0; row < 32; ++row)
        for (int column = 0; column < 32; ++column) {
            const std::uint8_t byte = spriteAtlas[static_cast<std::size_t>(row * 32 + column)];
            EXPECT_EQ(byte & 0xF0, 0);
            for (int plane : planes)
                EXPECT_EQ((byte & plane) != 0, spriteShows(plane, 0, column, row))
                    << "plane " << plane << " row " << row << " column " << column;
        }
}

// Each sprite in each orientation, pixel by pixel, with every row drawn.
TEST_F(SpriteTest, EveryOrientationOfEverySpriteMatchesItsArt) {
    for (int plane : planes)
        for (int orientation = 0; orientation < 4; ++orientation) {
            clear();
            drawSprite(200, 100, 232, 132, ink, spriteAtlas.data(), plane, 0, orientation);
            int lit = 0;
            for (int sy = 0; sy < 32; ++sy)
                for (int sx = 0; sx < 32; ++sx) {
                    const bool on = spriteShows(plane, orientation, sx, sy);
                    lit += on;
                    ASSERT_EQ(pixel(200 + sx, 100 + sy), on ? ink : untouched)
                        << "plane " << plane << " orientation " << orientation << " at " << sx
                        << "," << sy;
                }
            ASSERT_EQ(countNot(untouched), lit);
        }
}

// Another atlas and a mix of planes go through the same orientations.
TEST_F(SpriteTest, AnyAtlasAndPlaneMixIsStencilled) {
    std::array<std::uint8_t, 1024> atlas{};
    for (int i = 0; i < 1024; ++i) atlas[static_cast<std::size_t>(i)] = (i * 37 + i / 32) & 15;
    const auto byteAt = [&atlas](int orientation, int sx, int sy) {
        switch (orientation) {
        case 0:
            return atlas[static_cast<std::size_t>(sy * 32 + sx)];
        case 1:
            return atlas[static_cast<std::size_t>((31 - sy) * 32 + sx)];
        case 2:
            return atlas[static_cast<std::size_t>(sx * 32 + sy)];
        default:
            return atlas[static_cast<std::size_t>((31 - sx) * 32 + sy)];
        }
    };
    for (int orientation = 0; orientation < 4; ++orientation) {
        clear();
        drawSprite(10, 20, 42, 52, ink, atlas.data(), 6, 0, orientation);
        for (int sy = 0; sy < 32; ++sy)
            for (int sx = 0; sx < 32; ++sx)
                ASSERT_EQ(pixel(10 + sx, 20 + sy) == ink, (byteAt(orientation, sx, sy) & 6) != 0)
                    << orientation << " at " << sx << "," << sy;
    }
}

TEST_F(SpriteTest, UnknownOrientationDrawsNothing) {
    for (int orientation : {-1, 4, INT_MAX})
        drawSprite(10, 10, 42, 42, ink, spriteAtlas.data(), rockPlane, 0, orientation);
    EXPECT_EQ(countNot(untouched), 0);
}

// The rock has lit pixels on all but its last row, so every drawn row shows.
TEST_F(SpriteTest, SkipMaskLeavesOutRowsByRandomSteps) {
    for (int mask = 0; mask < 4; ++mask)
        for (std::uint32_t seed : {1u, 77u, 4242u}) {
            clear();
            seedRandom(seed);
            drawSprite(40, 100, 72, 132, ink, spriteAtlas.data(), rockPlane, mask, 0);
            const int draws = drawsSince(seed);
            const std::set<int> expected = rowsPicked(seed, 100, 131, mask);
            for (int y = 100; y < 132; ++y) {
                bool shown = false;
                for (int x = 40; x < 72; ++x) shown |= pixel(x, y) == ink;
                EXPECT_EQ(shown, expected.count(y) == 1) << "mask " << mask << " row " << y;
            }
            // One number per drawn row, the last row (if drawn) included.
            EXPECT_EQ(draws, static_cast<int>(rowsPicked(seed, 100, 132, mask).size()))
                << "mask " << mask;
        }
}

struct ClipCase {
    int x0, y0;
    int draws; // random numbers taken: one per row passed, visible or not
};

// A square whose columns all lie off one side still walks its rows and takes
// their numbers; one wholly beyond an edge takes none.
TEST_F(SpriteTest, ClippedSquaresTakeOneNumberPerDrawnRow) {
    const ClipCase cases[] = {{100, 100, 32}, {-32, 100, 32},  {640, 100, 0},       {-33, 100, 0},
                              {100, -10, 22}, {100, 470, 10},  {100, 480, 0},       {100, -32, 0},
                              {639, 479, 1},  {INT_MIN, 0, 0}, {0, INT_MAX - 32, 0}};
    for (const ClipCase& c : cases) {
        seedRandom(5);
        drawSprite(c.x0, c.y0, c.x0 + 32, c.y0 + 32, ink, spriteAtlas.data(), cordPlane, 0, 0);
        EXPECT_EQ(drawsSince(5), c.draws) << c.x0 << "," << c.y0;
    }
}

TEST_F(SpriteTest, SquareCutByTheLeftEdgeShowsItsRightColumns) {
    drawSprite(-20, 40, 12, 72, ink, spriteAtlas.data(), moverPlane, 0, 0);
    int lit = 0;
    for (int sy = 0; sy < 32; ++sy)
        for (int x = 0; x < 12; ++x) {
            const bool on = spriteShows(moverPlane, 0, x + 20, sy);
            lit += on;
            EXPECT_EQ(pixel(x, 40 + sy), on ? ink : untouched) << x << "," << sy;
        }
    EXPECT_EQ(countNot(untouched), lit);

    clear();
    drawSprite(620, 470, 652, 502, ink, spriteAtlas.data(), rockPlane, 0, 3);
    for (int sy = 0; sy < 10; ++sy)
        for (int sx = 0; sx < 20; ++sx)
            EXPECT_EQ(pixel(620 + sx, 470 + sy) == ink, spriteShows(rockPlane, 3, sx, sy));
}

// A square larger than the sprite shows nothing past the sprite's own
// 32 pixels, yet walks all its rows.
TEST_F(SpriteTest, OversizedSquareShowsOnlyTheSprite) {
    seedRandom(9);
    drawSprite(100, 100, 400, 300, ink, spriteAtlas.data(), rockPlane, 0, 0);
    EXPECT_EQ(drawsSince(9), 200);
    for (int y = 100; y < 300; ++y)
        for (int x = 100; x < 400; ++x)
            if (x >= 132 || y >= 132) {
                ASSERT_EQ(pixel(x, y), untouched) << x << "," << y;
            }
}

// Its top far above the screen, a square that reaches down onto it has only
// rows past the sprite's own there: they walk but show nothing, however far
// the top lies (a row's distance from it exceeds 32 bits of sign).
TEST_F(SpriteTest, SquareReachingDownFromFarAboveShowsNothing) {
    for (int top : {-100, INT_MIN + 1000, INT_MIN}) {
        seedRandom(9);
        drawSprite(100, top, 132, 100, ink, spriteAtlas.data(), rockPlane, 0, 0);
        EXPECT_EQ(drawsSince(9), 100) << top;
        EXPECT_EQ(countNot(untouched), 0) << top;
    }
}

} // namespace
} // namespace zorv
