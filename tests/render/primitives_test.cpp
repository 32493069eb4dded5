/*
 * Checks the rectangle routines fillRect, drawBackground and dimRect pixel by pixel, and the
 * background generator against a plain second version of its smoothing. The rectangle tests share
 * a fixture that points framePixels at a buffer of its own, filled with one value, and inspects
 * both margins after each test. The Background tests use no frame: they seed the shared random
 * generator, run generateBackground and read backgroundTexture.
 */
#include "common/common.hpp"
#include "render/render.hpp"

#include <climits>
#include <gtest/gtest.h>
#include <vector>

namespace zorv {
namespace {

constexpr std::uint32_t paper = 0x123456;
constexpr std::uint32_t ink = 0xABCDEF;

class Primitives : public ::testing::Test {
  protected:
    void SetUp() override {
        // Guard words on both sides catch any write outside the frame.
        memory.assign(screenPixels + 2 * guard, paper);
        // Set after the assign, which may allocate new storage.
        framePixels = memory.data() + guard;
    }
    void TearDown() override {
        for (int i = 0; i < guard; ++i) {
            ASSERT_EQ(memory[i], paper) << "written before the frame";
            ASSERT_EQ(memory[guard + screenPixels + i], paper) << "written after the frame";
        }
    }
    std::uint32_t at(int x, int y) const { return framePixels[y * screenWidth + x]; }
    // The bounding box of the pixels that differ from the paper, or -1s.
    std::array<int, 4> inkedBox() const {
        // The scan goes row by row. The first inked pixel replaces the -1s, which std::min would
        // otherwise keep as left and top edge; later ones widen the box.
        std::array<int, 4> box{-1, -1, -1, -1};
        for (int y = 0; y < screenHeight; ++y)
            for (int x = 0; x < screenWidth; ++x)
                if (at(x, y) != paper) {
                    if (box[0] < 0) box = {x, y, x, y};
                    box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x),
                           std::max(box[3], y)};
                }
        return box;
    }
    static constexpr int guard = 4096;
    std::vector<std::uint32_t> memory;
};

// x1 and y1 are exclusive but the box is inclusive, so a fill to 640, 480 ends at 639, 479.
struct ClipCase {
    int x0, y0, x1, y1;
    std::array<int, 4> box; // inclusive, or all -1 for nothing drawn
};

TEST_F(Primitives, FillClampsEachCornerOnItsOwnAndNeverSwapsThem) {
    // Clamped one by one, 700 and 800 both become 640 and leave no width, while 20 to 10 stays
    // reversed and counts as empty.
    const ClipCase cases[] = {
        {-10, -10, 5, 5, {0, 0, 4, 4}},
        {700, 10, 800, 20, {-1, -1, -1, -1}},
        {20, 10, 10, 20, {-1, -1, -1, -1}},
        {630, 470, 700, 900, {630, 470, 639, 479}},
        {0, 0, 640, 480, {0, 0, 639, 479}},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, {0, 0, 639, 479}},
        {INT_MAX, INT_MAX, INT_MIN, INT_MIN, {-1, -1, -1, -1}},
        {-5, 3, -1, 9, {-1, -1, -1, -1}},
        {10, 479, 12, 481, {10, 479, 11, 479}},
        {3, 3, 3, 9, {-1, -1, -1, -1}},
    };
    for (const ClipCase& c : cases) {
        // Back to plain paper, as ink from the case before would widen the box.
        SetUp();
        fillRect(c.x0, c.y0, c.x1, c.y1, ink);
        EXPECT_EQ(inkedBox(), c.box) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    }
}

TEST_F(Primitives, FillWritesTheWholeWordInsideTheRectangle) {
    fillRect(10, 20, 13, 22, 0xFF00FF00u);
    for (int y = 20; y < 22; ++y)
        for (int x = 10; x < 13; ++x) EXPECT_EQ(at(x, y), 0xFF00FF00u);
    EXPECT_EQ(at(13, 20), paper);
    EXPECT_EQ(at(10, 22), paper);
}

TEST_F(Primitives, BackgroundCopiesGreysAndClips) {
    for (int i = 0; i < screenPixels; ++i) backgroundTexture[i] = static_cast<std::uint8_t>(i % 32);
    drawBackground(-7, 470, 700, 1000);
    for (int y = 470; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(at(x, y), (y * 640 + x) % 32 * 0x010101u) << x << "," << y;
    EXPECT_EQ(at(0, 469), paper);
    // A grey repeats one byte three times, so it never equals paper and the box covers every
    // copied pixel.
    EXPECT_EQ(inkedBox()[1], 470);

    backgroundTexture[5] = 31;
    backgroundTexture[6] = 0;
    drawBackground(5, 0, 7, 1);
    EXPECT_EQ(at(5, 0), 0x1F1F1Fu);
    EXPECT_EQ(at(6, 0), 0u);
    // Nothing is compared after these two extreme calls except the guards in TearDown.
    drawBackground(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    drawBackground(INT_MAX, 0, INT_MIN, 480);
}

struct DimCase {
    std::int32_t tick;
    std::uint32_t before, after;
};

TEST_F(Primitives, DimPulsesWithTheTickAndTouchesEveryByte) {
    // The rows fit byte * |16 - (tick & 31)| / 32, rounded down for each byte by itself. Tick 0
    // gives 0xFF * 16 / 32 = 0x7F, tick 16 gives 0, and ticks 1, 33 and INT_MAX share the factor
    // 15, so 0xFF becomes 0x77. Tick -1 counts as 31.
    const DimCase cases[] = {
        {0, 0xFFCCCC, 0x7F6666},
        {16, 0xFFFFFFFF, 0},
        {1, 0xFF, 0x77},
        {33, 0xFF, 0x77},
        {15, 0xFF, 0x07},
        {17, 0xFF, 0x07},
        {0, 0xFF000000, 0x7F000000},
        {31, 0x01020304, 0x00000101},
        {-1, 0x80, 0x3C},
        {INT_MAX, 0xFF, 0x77},
    };
    for (const DimCase& c : cases) {
        tickCount = c.tick;
        fillRect(100, 100, 104, 102, c.before);
        dimRect(100, 100, 104, 102);
        EXPECT_EQ(at(100, 100), c.after) << "tick " << c.tick;
        EXPECT_EQ(at(103, 101), c.after) << "tick " << c.tick;
    }
    // tickCount is global and would carry over into later tests.
    tickCount = 0;
}

TEST_F(Primitives, DimClipsAndLeavesTheRestAlone) {
    tickCount = 0;
    fillRect(0, 0, 640, 480, 0x808080);
    // Only columns 630 to 639 and rows 0 to 2 of this lie in the frame; at tick 0 their bytes
    // halve from 0x80 to 0x40.
    dimRect(630, -5, 660, 3);
    EXPECT_EQ(at(630, 0), 0x404040u);
    EXPECT_EQ(at(639, 2), 0x404040u);
    EXPECT_EQ(at(629, 0), 0x808080u);
    EXPECT_EQ(at(630, 3), 0x808080u);
    dimRect(INT_MIN, INT_MAX, INT_MAX, INT_MIN);
    EXPECT_EQ(at(0, 0), 0x808080u);
}

// The smoothing as plainly as it can be said: a ring of bytes, each replaced
// in index order by a weighted sum of its neighbours.
std::vector<std::uint8_t> referenceTexture(std::uint32_t seed) {
    seedRandom(seed);
    std::vector<std::uint8_t> t(screenPixels);
    for (auto& b : t) b = static_cast<std::uint8_t>(nextRandom() & 31);
    // In C++ -1 % n is -1, so the size is added before the second %: index -1 becomes 307199, the
    // last byte.
    const auto ring = [](long i) {
        return static_cast<std::size_t>((i % screenPixels + screenPixels) % screenPixels);
    };
    // Working in place matters: away from the seams, i - 1 and i - 640 already hold this pass's
    // values while i + 1 and i + 640 hold the last pass's. A second buffer would give other greys.
    for (int pass = 0; pass < 4; ++pass)
        for (long i = 0; i < screenPixels; ++i)
            t[ring(i)] = static_cast<std::uint8_t>((3 * t[ring(i - 1)] + 2 * t[ring(i + 1)] +
                                                    t[ring(i - 640)] + 4 * t[ring(i + 640)]) /
                                                   10);
    return t;
}

TEST(Background, SmoothedInPlaceAcrossTheSeamsOfTheRing) {
    for (std::uint32_t seed : {1u, 2024u}) {
        const std::vector<std::uint8_t> expected = referenceTexture(seed);
        // The reference run has used up numbers, so the same seed is set again to start from the
        // same noise.
        seedRandom(seed);
        generateBackground();
        int mismatches = 0;
        for (int i = 0; i < screenPixels; ++i) mismatches += backgroundTexture[i] != expected[i];
        EXPECT_EQ(mismatches, 0) << "seed " << seed;
    }
}

TEST(Background, GreysStayInRangeAndVary) {
    seedRandom(5);
    generateBackground();
    int low = 255, high = 0;
    for (std::uint8_t b : backgroundTexture) {
        low = std::min<int>(low, b);
        high = std::max<int>(high, b);
    }
    // The noise is at most 31 and the weights add up to 10, so no sum exceeds 310 / 10 = 31.
    EXPECT_LE(high, 31);
    EXPECT_LT(low, high);
    // The weights drop remainders, so smoothing darkens: the mean falls below
    // the raw noise's 15.5.
    long sum = 0;
    for (std::uint8_t b : backgroundTexture) sum += b;
    EXPECT_LT(sum / screenPixels, 15);
}

} // namespace
} // namespace zorv
