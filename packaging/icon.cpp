// Draws the figure's sprite into a square RGBA PNG for the desktop's icon
// theme: white with a dark rim just inside its own edge, so that it reads on
// light and dark panels alike, and transparent everywhere else.
//
//     zorv-icon SIZE FILE.png      (SIZE a multiple of the sprite's side)

#include "icon_art.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <png.h>
#include <vector>

namespace {
using namespace zorv::icon;
using zorv::spriteSide;

bool writePng(const char* path, int size, const std::vector<std::uint8_t>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    const bool written = png_image_write_to_file(&image, path, 0, rgba.data(), 0, nullptr) != 0;
    if (!written) std::fprintf(stderr, "zorv-icon: %s: %s\n", path, image.message);
    return written;
}
} // namespace

int main(int argc, char** argv) {
    const int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (!sizeIsDrawable(size)) {
        std::fprintf(stderr, "usage: zorv-icon SIZE FILE.png (SIZE a multiple of %d up to %d)\n",
                     spriteSide, largestSize);
        return 2;
    }
    return writePng(argv[2], size, drawIcon(size)) ? 0 : 1;
}
