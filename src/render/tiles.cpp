#include "render/tiles.hpp"

#include "common/common.hpp"
#include "render/render.hpp"
#include "world/world.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace zorv {

namespace {
constexpr int tileSide = 32;
constexpr BlockColours greyBlock = {0xFFFFFF, 0xCCCCCC, 0x999999};
constexpr std::uint32_t playerColour = 0xFFFFFF;
constexpr std::uint32_t flashShade = 0x1F1F04;
constexpr int flashCentre = 248;
constexpr int flashReachPerShade = 3;
// Far enough off-screen that no flash reaches back, small enough that no
// sum of a coordinate and a tile or flash size can overflow.
constexpr int positionLimit = 1 << 20;

bool isWhollyOnScreen(int x, int y) {
    return x >= 0 && y >= 0 && x <= screenWidth - tileSide && y <= screenHeight - tileSide;
}

// The bevel in the order the rectangles go down: face, light left and top
// edges, dark right and bottom edges over them.
void fillBlockClipped(int x, int y, const BlockColours& c) {
    fillRect(x, y, x + tileSide, y + tileSide, c.mid);
    fillRect(x, y, x + 1, y + tileSide, c.light);
    fillRect(x, y, x + tileSide, y + 1, c.light);
    fillRect(x + tileSide - 1, y, x + tileSide, y + tileSide, c.dark);
    fillRect(x, y + tileSide - 1, x + tileSide, y + tileSide, c.dark);
}

// The same pixels written row by row, for the tiles that need no clipping:
// most of the raised ground of every frame is drawn here.
ZORV_VECTOR_LOOP(fillBlockDirect, (int x, int y, const BlockColours& c), (x, y, c)) {
    std::uint32_t* row = framePixels + y * screenWidth + x;
    std::fill(row, row + tileSide - 1, c.light);
    row[tileSide - 1] = c.dark;
    for (int r = 1; r < tileSide - 1; ++r) {
        row += screenWidth;
        row[0] = c.light;
        std::fill(row + 1, row + tileSide - 1, c.mid);
        row[tileSide - 1] = c.dark;
    }
    row += screenWidth;
    std::fill(row, row + tileSide, c.dark);
}

void drawBlock(int x, int y, const BlockColours& c) {
    if (isWhollyOnScreen(x, y)) {
        fillBlockDirect(x, y, c);
    } else {
        fillBlockClipped(x, y, c);
    }
}

// Brightest and widest at the start and end of an explosion, black and tile
// sized in the middle.
void drawFlash(int x, int y, Cell value) {
    const int shade = std::abs(value - flashCentre);
    const int reach = flashReachPerShade * shade;
    fillRect(x - reach, y - reach, x + tileSide + reach, y + tileSide + reach,
             static_cast<std::uint32_t>(shade) * flashShade);
}

bool showsGreyBlock(Cell value) { return looksLikeBarrier(value) || value == Barrier; }

// The grey block and the flash cover the whole tile, so the terrain under
// them would never be seen and is not drawn.
void drawGround(int x, int y, Cell value, bool backgroundLaid) {
    if (showsGreyBlock(value)) {
        drawBlock(x, y, greyBlock);
    } else if (isExplosion(value)) {
        drawFlash(x, y, value);
    } else if (isRaised(value)) {
        drawBlock(x, y, worldPalette[static_cast<std::size_t>(shownWorld())]);
    } else if (!backgroundLaid) {
        drawBackground(x, y, x + tileSide, y + tileSide);
    }
}

// Which sprite an object shows, in which colour and orientation; plane 0
// for the kinds that show none.
struct SpriteLook {
    std::uint32_t colour;
    int plane;
    int orientation;
};

std::uint32_t randomColour() { return static_cast<std::uint32_t>(nextRandom()); }

SpriteLook lookOf(Cell value) {
    if (isExplosion(value) || value == Barrier) return {0, 0, 0};
    const Cell kind = kindOf(value);
    switch (kind) {
    case Player:
        return {playerColour, playerPlane, facing};
    case Cord:
        return {randomColour(), cordPlane, 0};
    case Rock:
    case FallingRock:
        return {worldPalette[static_cast<std::size_t>(shownWorld())].light, rockPlane, 0};
    case MoverRight:
    case MoverUp:
    case MoverLeft:
    case MoverDown:
        return {randomColour(), moverPlane, moverOrientation[kind - MoverRight]};
    default:
        return {0, 0, 0};
    }
}
void drawTileOver(int x, int y, int value, int matchCount, bool backgroundLaid) {
    x = std::clamp(x, -positionLimit, positionLimit);
    y = std::clamp(y, -positionLimit, positionLimit);
    const Cell cell = static_cast<Cell>(value);
    drawGround(x, y, cell, backgroundLaid);
    if (matchCount != 3) dimRect(x, y, x + tileSide, y + tileSide);
    const SpriteLook look = lookOf(cell);
    if (look.plane == 0) return;
    // The fewer worlds agree, the more rows each frame leaves out.
    const int skipMask = static_cast<int>(3u - static_cast<unsigned>(matchCount));
    drawSprite(x, y, x + tileSide, y + tileSide, look.colour, spriteAtlas.data(), look.plane,
               skipMask, look.orientation);
}
} // namespace

void drawTile(int x, int y, int value, int matchCount) {
    drawTileOver(x, y, value, matchCount, false);
}

void drawTileOnBackground(int x, int y, int value, int matchCount) {
    drawTileOver(x, y, value, matchCount, true);
}

bool throwsFlash(int value) {
    const Cell cell = static_cast<Cell>(value);
    return isExplosion(cell) && !showsGreyBlock(cell);
}

} // namespace zorv
