// Draws the figure's icon art as the web page's favicon, an SVG of square
// runs that stays crisp at whatever size the browser shows it.
//
//     zorv-favicon FILE.svg

#include "icon_art.hpp"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {
using namespace zorv::icon;

// Large enough for the rim to be a thin line, as on the desktop's icons.
constexpr int faviconSize = 2 * zorv::spriteSide;

std::uint32_t colourAt(const std::vector<std::uint8_t>& rgba, int x, int y) {
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * faviconSize + x) * 4];
    if (p[3] == 0) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
}

// One rectangle for each run of one colour along a row.
void writeRow(std::FILE* out, const std::vector<std::uint8_t>& rgba, int y) {
    for (int x = 0; x < faviconSize;) {
        const std::uint32_t colour = colourAt(rgba, x, y);
        int end = x + 1;
        while (end < faviconSize && colourAt(rgba, end, y) == colour) ++end;
        if (colour != 0xFFFFFFFFu)
            std::fprintf(out,
                         "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"1\" fill=\"#%06x\"/>\n", x,
                         y, end - x, colour);
        x = end;
    }
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zorv-favicon FILE.svg\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const std::vector<std::uint8_t> rgba = drawIcon(faviconSize);
    std::fprintf(out,
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %d %d\" "
                 "shape-rendering=\"crispEdges\">\n",
                 faviconSize, faviconSize);
    for (int y = 0; y < faviconSize; ++y) writeRow(out, rgba, y);
    std::fprintf(out, "</svg>\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
