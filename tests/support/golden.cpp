/*
 * Compares a rendered picture with its stored PNG and turns the outcome into a gtest result. A
 * missing file, a different size and differing pixels are checked in that order, and each of them
 * writes two pictures to the current folder and adds their paths to the message. A match writes
 * nothing.
 */
#include "golden.hpp"

#include "frame_png.hpp"

#include <filesystem>

namespace zorv::testing {

namespace {
// Where the pixels differ, red; elsewhere the actual picture, dimmed, so the
// place of a difference shows at a glance.
std::vector<std::uint32_t> differenceImage(const std::vector<std::uint32_t>& actual,
                                           const std::vector<std::uint32_t>& golden) {
    std::vector<std::uint32_t> image(actual.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const bool same = i < golden.size() && golden[i] == actual[i];
        // Shifting the whole word lets low bits of one channel slide into the next, and the mask
        // clears them: 0xFF8040 becomes 0x3FE010, then 0x3F2010. No dimmed channel exceeds 0x3F,
        // so full red stands out.
        image[i] = same ? (actual[i] >> 2) & 0x3F3F3Fu : 0xFF0000u;
    }
    return image;
}

// An empty golden makes the whole difference picture red. A later failure under the same name
// overwrites both files.
std::string writtenBeside(const std::string& name, const std::vector<std::uint32_t>& pixels,
                          const std::vector<std::uint32_t>& golden, int width, int height) {
    const std::string actual = name + "-actual.png";
    const std::string difference = name + "-difference.png";
    writeFramePng(actual, pixels.data(), width, height);
    writeFramePng(difference, differenceImage(pixels, golden).data(), width, height);
    const std::filesystem::path here = std::filesystem::current_path();
    return "; the actual picture is " + (here / actual).string() + ", the difference " +
           (here / difference).string();
}
} // namespace

::testing::AssertionResult matchesGolden(const std::string& name,
                                         const std::vector<std::uint32_t>& pixels, int width,
                                         int height) {
    const std::string path = std::string(ZORV_GOLDEN_DIR) + "/" + name + ".png";
    PngPicture golden;
    if (!readPng(path, golden)) {
        return ::testing::AssertionFailure()
               << "no golden picture " << path << writtenBeside(name, pixels, {}, width, height)
               << " (look at it, and if it is right, copy it there)";
    }
    // The loop below uses one index for both pictures, which is only meaningful once the sizes
    // agree; pixels must hold width * height words.
    if (golden.width != width || golden.height != height) {
        return ::testing::AssertionFailure()
               << path << " is " << golden.width << "x" << golden.height << ", the picture "
               << width << "x" << height << writtenBeside(name, pixels, {}, width, height);
    }
    int different = 0;
    std::size_t firstDifference = 0;
    // Running backwards leaves firstDifference at the lowest differing index, the first in reading
    // order. The test comes before the decrement, so the unsigned index ends cleanly at 0.
    for (std::size_t i = pixels.size(); i-- > 0;) {
        if (pixels[i] == golden.pixels[i]) continue;
        ++different;
        firstDifference = i;
    }
    if (different == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << different << " pixels differ from " << path << ", the first at x "
           << firstDifference % static_cast<std::size_t>(width) << " y "
           << firstDifference / static_cast<std::size_t>(width)
           << writtenBeside(name, pixels, golden.pixels, width, height);
}

} // namespace zorv::testing
