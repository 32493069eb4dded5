#include "render/render.hpp"
#include "shell/shell.hpp"

#include <gtest/gtest.h>
#include <numeric>
#include <vector>

namespace zorv::testing {
namespace {

struct BoxCase {
    const char* what;
    int width;
    int height;
    PictureBox box;
};

TEST(FullScreenBox, IsTheLargestWholeMultipleUnlessThatLeavesMoreThanAFifthEmpty) {
    const BoxCase cases[] = {
        {"1920x1080: 2x", 1920, 1080, {320, 60, 1280, 960}},
        {"2560x1440: 3x, the full height", 2560, 1440, {320, 0, 1920, 1440}},
        {"3840x2160: 4x", 3840, 2160, {640, 120, 2560, 1920}},
        {"1366x768: 1x is 62% of the height", 1366, 768, {171, 0, 1024, 768}},
        {"the window itself", 640, 480, {0, 0, 640, 480}},
        {"1024x768: 1x would leave a frame of black", 1024, 768, {0, 0, 1024, 768}},
        {"1600x900: 1x is 53%", 1600, 900, {200, 0, 1200, 900}},
        {"1680x1050: 2x is 91%", 1680, 1050, {200, 45, 1280, 960}},
        {"1280x1024, taller than 4:3: 2x across the whole width", 1280, 1024, {0, 32, 1280, 960}},
        {"3440x1440, wide: 3x", 3440, 1440, {760, 0, 1920, 1440}},
        {"800x600: 1x is 80% exactly", 800, 600, {80, 60, 640, 480}},
        {"801x601: 1x falls short of 80%, half a pixel rounds right and down",
         801,
         601,
         {1, 1, 800, 600}},
        {"1080x1920, upright: the width decides", 1080, 1920, {0, 555, 1080, 810}},
        {"smaller than the picture", 400, 300, {0, 0, 400, 300}},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.what);
        const PictureBox box = fullScreenBox(c.width, c.height);
        EXPECT_EQ(box.x, c.box.x);
        EXPECT_EQ(box.y, c.box.y);
        EXPECT_EQ(box.width, c.box.width);
        EXPECT_EQ(box.height, c.box.height);
    }
}

// A screen's rows with a few words of padding after each, as a surface may
// have; every word starts as a mark the copy must not touch outside the box.
struct Screen {
    static constexpr std::uint32_t mark = 0xAB000000;
    static constexpr int padding = 8;
    int width;
    int height;
    int pitchWords = width + padding;
    std::vector<std::uint32_t> words =
        std::vector<std::uint32_t>(static_cast<std::size_t>(pitchWords * height), mark);
    std::uint8_t* rows() { return reinterpret_cast<std::uint8_t*>(words.data()); }
    int pitch() const { return pitchWords * 4; }
    std::uint32_t at(int x, int y) const {
        return words[static_cast<std::size_t>(y * pitchWords + x)];
    }
};

// Every frame pixel holds its own index, so a screen pixel tells which one
// it shows.
std::vector<std::uint32_t> numberedFrame() {
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(screenPixels));
    std::iota(frame.begin(), frame.end(), 0u);
    return frame;
}

bool inside(const PictureBox& b, int x, int y) {
    return x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height;
}

// The frame pixel under the middle of a screen pixel of the box.
std::uint32_t underMiddle(const PictureBox& b, int x, int y) {
    const int fx = (2 * (x - b.x) + 1) * screenWidth / (2 * b.width);
    const int fy = (2 * (y - b.y) + 1) * screenHeight / (2 * b.height);
    return static_cast<std::uint32_t>(fy * screenWidth + fx);
}

struct CopyCase {
    const char* what;
    int width;
    int height;
};

// Each screen pixel of the box shows the frame pixel under its middle, the
// rest of the screen and the padding after each row are left alone; then
// the black goes around the box and nowhere else. Scaled up, every frame
// pixel is shown, and at a whole multiple each as a square of the same size.
TEST(ScaledFrame, ShowsEachFramePixelUnderTheMiddleOfTheScreenPixelsInItsBox) {
    const CopyCase cases[] = {
        {"1920x1080, 2x", 1920, 1080},          {"2560x1440, 3x", 2560, 1440},
        {"3840x2160, 4x", 3840, 2160},          {"3200x2400, 5x", 3200, 2400},
        {"1366x768, the 4:3 fit", 1366, 768},   {"the window", 640, 480},
        {"smaller than the picture", 400, 300},
    };
    const std::vector<std::uint32_t> frame = numberedFrame();
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.what);
        Screen screen{c.width, c.height};
        const PictureBox box = fullScreenBox(c.width, c.height);
        scaleFrameInto(frame.data(), screen.rows(), screen.pitch(), box);
        int wrong = 0;
        std::vector<int> timesShown(frame.size(), 0);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < screen.pitchWords; ++x) {
                const bool in = x < c.width && inside(box, x, y);
                const std::uint32_t shown = screen.at(x, y);
                wrong += shown != (in ? underMiddle(box, x, y) : Screen::mark);
                if (in && shown < frame.size()) ++timesShown[shown];
            }
        }
        EXPECT_EQ(wrong, 0);
        const auto [fewest, most] = std::minmax_element(timesShown.begin(), timesShown.end());
        if (box.width >= screenWidth) {
            EXPECT_GE(*fewest, 1) << "a frame pixel is not shown";
        }
        if (box.width % screenWidth == 0) {
            const int multiple = box.width / screenWidth;
            EXPECT_EQ(*fewest, multiple * multiple);
            EXPECT_EQ(*most, multiple * multiple);
        }

        blackenAround(screen.rows(), screen.pitch(), c.width, c.height, box);
        wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < screen.pitchWords; ++x) {
                const std::uint32_t expected = x >= c.width        ? Screen::mark
                                               : inside(box, x, y) ? underMiddle(box, x, y)
                                                                   : 0u;
                wrong += screen.at(x, y) != expected;
            }
        }
        EXPECT_EQ(wrong, 0) << "after the black went around";
    }
}

} // namespace
} // namespace zorv::testing
