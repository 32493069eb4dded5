// The installed icons are the figure: opaque exactly where its sprite is lit,
// scaled without blur, transparent around it, with a dark rim so that a
// white figure still shows on a light panel.

#include "render/render.hpp"

#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <png.h>
#include <string>
#include <vector>

namespace {
using zorv::spriteSide;

struct Icon {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // No bounds check: callers keep x and y inside. In a 32-pixel-wide icon, (3, 2) starts at byte
    // (2 * 32 + 3) * 4 = 268.
    const std::uint8_t* at(int x, int y) const {
        return &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    }
    // Outside the image counts as not opaque, so a lit pixel on the border is an edge; the range
    // tests must come before at().
    bool opaque(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height && at(x, y)[3] == 0xFF;
    }
};

// When the file can't be opened the failure is recorded but the test runs on with a 0x0 icon, so
// callers assert the width before touching pixels.
Icon readIcon(int size) {
    const char* dir = std::getenv("ZORV_ICON_DIR");
    const std::string path = std::string(dir != nullptr ? dir : "icons") + "/" +
                             std::to_string(size) + "x" + std::to_string(size) +
                             "/org.phloxenzorv.PhloxenZorv.png";
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Icon icon;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        ADD_FAILURE() << path << ": " << image.message;
        return icon;
    }
    // Must precede the resize, as PNG_IMAGE_SIZE depends on the format: with four bytes a pixel,
    // 32x32 takes 4096.
    image.format = PNG_FORMAT_RGBA;
    icon.width = static_cast<int>(image.width);
    icon.height = static_cast<int>(image.height);
    icon.rgba.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, icon.rgba.data(), 0, nullptr) == 0)
        ADD_FAILURE() << path << ": " << image.message;
    return icon;
}

bool spriteLit(int column, int row) {
    return (zorv::spriteAtlas[row * spriteSide + column] & zorv::playerPlane) != 0;
}

class InstalledIcon : public ::testing::TestWithParam<int> {};

TEST_P(InstalledIcon, IsTheFigureScaledSharplyOnTransparency) {
    const int size = GetParam();
    const Icon icon = readIcon(size);
    ASSERT_EQ(icon.width, size);
    ASSERT_EQ(icon.height, size);
    // At a scale of 2, icon columns 6 and 7 both read sprite column 3. The size must be a multiple
    // of spriteSide for this to stay inside the sprite.
    const int scale = size / spriteSide;
    int wrong = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool lit = spriteLit(x / scale, y / scale);
            const std::uint8_t alpha = icon.at(x, y)[3];
            // Only 0 and 255 pass, so a half-transparent pixel from smooth scaling counts as
            // wrong.
            if (alpha != (lit ? 0xFF : 0x00)) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels whose opacity disagrees with the sprite";
}

TEST_P(InstalledIcon, HasAWhiteFaceInsideADarkRim) {
    const Icon icon = readIcon(GetParam());
    ASSERT_EQ(icon.width, GetParam());
    int white = 0;
    int misdrawn = 0;
    for (int y = 0; y < icon.height; ++y) {
        for (int x = 0; x < icon.width; ++x) {
            if (!icon.opaque(x, y)) continue;
            // Four neighbours decide, as in the drawing code's onRim; a gap touching only at a
            // corner makes no edge.
            const bool edge = !icon.opaque(x - 1, y) || !icon.opaque(x + 1, y) ||
                              !icon.opaque(x, y - 1) || !icon.opaque(x, y + 1);
            const std::uint8_t* p = icon.at(x, y);
            const bool isWhite = p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF;
            const bool isDark = p[0] < 0x40 && p[1] < 0x40 && p[2] < 0x40;
            // Edge pixels must be dark and inner ones pure white, so a grey in between fails in
            // either place.
            if (edge ? !isDark : !isWhite) ++misdrawn;
            if (isWhite) ++white;
        }
    }
    EXPECT_EQ(misdrawn, 0);
    // For 32x32 the bound is 1024 / 10 = 102, so at least 103 white pixels are needed.
    EXPECT_GT(white, icon.width * icon.height / 10) << "the face must show, not only the rim";
}

INSTANTIATE_TEST_SUITE_P(EachInstalledSize, InstalledIcon, ::testing::Values(32, 64));

} // namespace
