// Draws the figure's sprite into a square RGBA PNG for the desktop's icon
// theme: white with a dark rim just inside its own edge, so that it reads on
// light and dark panels alike, and transparent everywhere else.
//
//     zorv-icon SIZE FILE.png      (SIZE a multiple of the sprite's side)

#include "render/render.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <png.h>
#include <vector>

namespace {
using zorv::spriteSide;

constexpr std::uint32_t faceColour = 0xFFFFFF;
constexpr std::uint32_t rimColour = 0x202020;
constexpr int largestSize = 16 * spriteSide;

bool litInSprite(int column, int row) {
    if (column < 0 || row < 0 || column >= spriteSide || row >= spriteSide) return false;
    return (zorv::spriteAtlas[row * spriteSide + column] & zorv::playerPlane) != 0;
}

// Whole multiples of the sprite keep every sprite pixel a crisp square.
bool litInIcon(int x, int y, int size) {
    if (x < 0 || y < 0 || x >= size || y >= size) return false;
    return litInSprite(x * spriteSide / size, y * spriteSide / size);
}

bool onRim(int x, int y, int size) {
    return !litInIcon(x - 1, y, size) || !litInIcon(x + 1, y, size) || !litInIcon(x, y - 1, size) ||
           !litInIcon(x, y + 1, size);
}

void putPixel(std::uint8_t* rgba, std::uint32_t colour) {
    rgba[0] = static_cast<std::uint8_t>(colour >> 16);
    rgba[1] = static_cast<std::uint8_t>(colour >> 8);
    rgba[2] = static_cast<std::uint8_t>(colour);
    rgba[3] = 0xFF;
}

std::vector<std::uint8_t> drawIcon(int size) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (!litInIcon(x, y, size)) continue;
            putPixel(&rgba[(static_cast<std::size_t>(y) * size + x) * 4],
                     onRim(x, y, size) ? rimColour : faceColour);
        }
    }
    return rgba;
}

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

bool sizeIsDrawable(int size) {
    return size >= spriteSide && size <= largestSize && size % spriteSide == 0;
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
