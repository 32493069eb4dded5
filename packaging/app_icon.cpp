// Draws the figure's icon art as raw RGBA rows, top row first, for the web
// app's launcher icons; the web build packs them into PNG files, since the
// game's node tools have no PNG library.
//
//     zorv-app-icon SIZE FILE.rgba      (SIZE a multiple of the sprite's side)

#include "icon_art.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace zorv::icon;
using zorv::spriteSide;

int main(int argc, char** argv) {
    const int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (!sizeIsDrawable(size)) {
        std::fprintf(stderr,
                     "usage: zorv-app-icon SIZE FILE.rgba (SIZE a multiple of %d up to %d)\n",
                     spriteSide, largestSize);
        return 2;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    const std::vector<std::uint8_t> rgba = drawIcon(size);
    const bool whole = std::fwrite(rgba.data(), 1, rgba.size(), out) == rgba.size();
    return std::fclose(out) == 0 && whole ? 0 : 1;
}
