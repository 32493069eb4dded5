/*
 * Holds the pictures of the cord, rock, mover and player as text art and stencils them into the
 * frame in one flat colour. At compile time the four drawings are checked, packed into one byte
 * atlas with a bit per sprite, and expanded into 32-bit row masks for the four orientations. At
 * run time drawSprite clips the square to the screen, picks a mask for each row it visits and
 * blends the colour through it. Rows are skipped by nextRandom, the same generator that the tile
 * code takes its random colours from, so drawing a sprite moves that shared sequence on.
 */
#include "common/common.hpp"
#include "render/render.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace zorv {

namespace {
constexpr int side = spriteSide;
constexpr int orientationCount = 4;

// Each sprite as its 32 rows, top first: '#' where it is lit.
using Art = std::array<std::string_view, side>;

// The cord, drawn for every cord whatever its terrain.
constexpr Art cordArt = {
    "................................", // 00
    "................................", // 01
    "............#########...........", // 02
    "...........###########..........", // 03
    "..........#############.........", // 04
    ".........###############........", // 05
    "........#################.......", // 06
    ".......#####.#######.#####......", // 07
    "......#####...#####...#####.....", // 08
    ".....#####...#######...#####....", // 09
    "....#####...#########...#####...", // 10
    "...#####...####...####...#####..", // 11
    "..#####...####.....####...#####.", // 12
    "..####...####.......####...####.", // 13
    "..#####.####.........####.#####.", // 14
    "..#########...........#########.", // 15
    "..########.............########.", // 16
    "..########.............########.", // 17
    "..#########...........#########.", // 18
    "..#####.####.........####.#####.", // 19
    "..####...####.......####...####.", // 20
    "...####...####.....####...####..", // 21
    "....####...####...####...####...", // 22
    ".....####...#########...####....", // 23
    "......####...#######...####.....", // 24
    ".......####...#####...####......", // 25
    "........####.#######.####.......", // 26
    ".........###############........", // 27
    "..........#############.........", // 28
    "...........###########..........", // 29
    "............#########...........", // 30
    "................................", // 31
};

// The rock, resting or falling.
constexpr Art rockArt = {
    "...........###..................", // 00
    "........#######......##.........", // 01
    ".......##########..#####........", // 02
    "......###################.......", // 03
    ".....#####################......", // 04
    ".....######################.....", // 05
    "....#######################.....", // 06
    "....########################....", // 07
    "...##########################...", // 08
    "...##########################...", // 09
    "...###########################..", // 10
    "...###########################..", // 11
    "..############################..", // 12
    "..############################..", // 13
    "..############################..", // 14
    "..#############################.", // 15
    "..#############################.", // 16
    ".##############################.", // 17
    ".##############################.", // 18
    ".##############################.", // 19
    ".##############################.", // 20
    ".##############################.", // 21
    ".##############################.", // 22
    ".#############################..", // 23
    ".#############################..", // 24
    "..############################..", // 25
    "..###########################...", // 26
    "...##########################...", // 27
    "...#########################....", // 28
    ".....######.########..#####.....", // 29
    "......##.....######....##.......", // 30
    "................................", // 31
};

// The roaming creature as it looks heading down.
constexpr Art moverArt = {
    "................#...............", // 00
    "...............###..............", // 01
    "...............###..............", // 02
    "..............#####.............", // 03
    "..............#####.............", // 04
    ".............#######............", // 05
    "......##.....#######.....##.....", // 06
    ".....####...#########...####....", // 07
    ".....####...#########...####....", // 08
    "......##...###########...##.....", // 09
    ".....#..#..###########..#..#....", // 10
    ".....####.#############.####....", // 11
    ".....####.#############.####....", // 12
    ".....#######################....", // 13
    ".....#######################....", // 14
    ".....#######################....", // 15
    ".....#######################....", // 16
    ".....#######################....", // 17
    ".....#######################....", // 18
    ".....#######################....", // 19
    ".....#######################....", // 20
    ".....#######################....", // 21
    ".....#######################....", // 22
    "....############.############...", // 23
    "....############.############...", // 24
    "...############...############..", // 25
    "...############...############..", // 26
    "..############.....############.", // 27
    "..############.....############.", // 28
    ".############.......############", // 29
    ".############.......############", // 30
    "................................", // 31
};

// The figure as it looks facing up.
constexpr Art playerArt = {
    "................................", // 00
    "#.#.#.#.#..............#.#.#.#.#", // 01
    "#.#.#.#.#..............#.#.#.#.#", // 02
    "#########..............#########", // 03
    ".######..................######.", // 04
    ".######..................######.", // 05
    ".######..................######.", // 06
    ".######..................######.", // 07
    ".######..................######.", // 08
    "..######................######..", // 09
    "..######................######..", // 10
    "..######................######..", // 11
    "..#######..............#######..", // 12
    "..#######......##......#######..", // 13
    "..#######......##......#######..", // 14
    "...#######...######...#######...", // 15
    "...#######..########..#######...", // 16
    "...#######..########..#######...", // 17
    "...########.########.########...", // 18
    "....#######.########.#######....", // 19
    "....#######..######..#######....", // 20
    "....#######...####...#######....", // 21
    ".....#######........#######.....", // 22
    ".....#########....#########.....", // 23
    "......####################......", // 24
    "......####################......", // 25
    ".......##################.......", // 26
    "........################........", // 27
    ".........##############.........", // 28
    "...........##########...........", // 29
    ".............######.............", // 30
    "................................", // 31
};

constexpr bool isWellFormed(const Art& art) {
    // The array type fixes 32 slots, so a forgotten row does not fail by itself: it leaves an
    // empty view at the end. Its size of 0 is caught here, as is a row one character short or
    // long, before buildAtlas indexes 32 characters of it.
    for (std::string_view row : art) {
        if (row.size() != side) return false;
        for (char mark : row)
            if (mark != '#' && mark != '.') return false;
    }
    return true;
}
// Evaluated by the compiler, so a mistyped drawing stops the build instead of showing up as a
// broken sprite.
static_assert(isWellFormed(cordArt) && isWellFormed(rockArt) && isWellFormed(moverArt) &&
              isWellFormed(playerArt));

// Overlays the four drawings in one array, one bit each, so they share bytes without disturbing
// one another. Row 13, column 15 is dark in the cord but lit in the rock, mover and player, so
// byte 13 * 32 + 15 holds 2 + 4 + 8 = 14.
constexpr std::array<std::uint8_t, side * side> buildAtlas() {
    // Has to start at zero, because addPlane only ORs bits in and never clears one.
    std::array<std::uint8_t, side * side> atlas{};
    const auto addPlane = [&atlas](const Art& art, int plane) {
        for (int row = 0; row < side; ++row)
            for (int column = 0; column < side; ++column)
                if (art[row][column] == '#') atlas[row * side + column] |= plane;
    };
    addPlane(cordArt, cordPlane);
    addPlane(rockArt, rockPlane);
    addPlane(moverArt, moverPlane);
    addPlane(playerArt, playerPlane);
    return atlas;
}
} // namespace

// Being constexpr lets buildRowMasks read it during compilation, so it has to stay above
// atlasRowMasks. The extern declaration in the header is what gives it external linkage; a
// constexpr variable would otherwise be private to this file.
constexpr std::array<std::uint8_t, spriteSide* spriteSide> spriteAtlas = buildAtlas();

// Indexed by shownWorld(), so the order must match worldNames. The light entry is also the colour
// of rocks, not only of block edges.
constexpr std::array<BlockColours, 3> worldPalette = {{
    {0xFFCCCC, 0xCC9966, 0x660000}, // red
    {0xCCFFCC, 0x66CC66, 0x006600}, // green
    {0xCCCCFF, 0x6699FF, 0x000099}, // blue
}};

// Heading right, up, left, down.
constexpr std::array<int, 4> moverOrientation = {2, 1, 3, 0};

namespace {
// The atlas byte that pixel (sx, sy) of the square shows in an orientation.
constexpr std::uint8_t orientedByte(const std::uint8_t* atlas, int orientation, int sx, int sy) {
    // Maps a screen position back to the stored one. Stored row 0 ends up as the top row in 0, the
    // bottom row in 1, the left column in 2 and the right column in 3. The default branch takes
    // any other value as 3; drawSprite turns away values outside 0..3 beforehand.
    switch (orientation) {
    case 0:
        return atlas[sy * side + sx];
    case 1:
        return atlas[(side - 1 - sy) * side + sx];
    case 2:
        return atlas[sx * side + sy];
    default:
        return atlas[(side - 1 - sx) * side + sy];
    }
}

// Bit sx set where row sy of the oriented sprite shows the plane.
constexpr std::uint32_t rowMask(const std::uint8_t* atlas, int plane, int orientation, int sy) {
    std::uint32_t mask = 0;
    // Bit 0 is the leftmost column, so the mask reads backwards from the art. Row 2 of the cord,
    // lit in columns 12 to 20, gives 0x1FF000 in orientation 0. A plane argument with several bits
    // lights a column where any of those planes is set.
    for (int sx = 0; sx < side; ++sx)
        if ((orientedByte(atlas, orientation, sx, sy) & plane) != 0) mask |= 1u << sx;
    return mask;
}

// Every row of every sprite in every orientation, worked out before the game
// runs: a frame draws hundreds of sprite rows.
using RowMasks = std::array<std::array<std::array<std::uint32_t, side>, orientationCount>, 4>;

constexpr RowMasks buildRowMasks() {
    RowMasks masks{};
    // Slot p stands for plane 1 << p, so slots 0 to 3 are planes 1, 2, 4 and 8. precomputedPlane
    // must return the same numbering, or sprites would swap pictures.
    for (int p = 0; p < 4; ++p)
        for (int o = 0; o < orientationCount; ++o)
            for (int sy = 0; sy < side; ++sy)
                masks[p][o][sy] = rowMask(spriteAtlas.data(), 1 << p, o, sy);
    return masks;
}
constexpr RowMasks atlasRowMasks = buildRowMasks();

// The plane's slot in the precomputed masks, or -1 when the masks do not
// hold it (another atlas, or a mix of planes).
int precomputedPlane(const std::uint8_t* atlas, int plane) {
    // Compares the address, not the contents: a copy of the atlas gets -1 too and has its rows
    // worked out by rowMask at each draw, with the same picture as result.
    if (atlas != spriteAtlas.data()) return -1;
    switch (plane) {
    case cordPlane:
        return 0;
    case rockPlane:
        return 1;
    case moverPlane:
        return 2;
    case playerPlane:
        return 3;
    default:
        return -1;
    }
}

// The columns of the square that lie on the screen, as a run of bits of the
// row masks starting at firstBit.
struct ColumnRun {
    // Screen column of the first visible pixel.
    int firstX;
    // Sprite column shown at firstX, 0 unless the left edge is cut off.
    int firstBit;
    // Visible columns, 0 to 32; 0 means nothing of the sprite can be seen.
    int count;
};

// With x0 = -10 and x1 = 22 the result is {0, 10, 22}: ten columns are cut off on the left. With
// x0 = 620 and x1 = 652 it is {620, 0, 20}. A square wider than 32 is held to the sprite's own 32
// columns.
ColumnRun visibleColumns(int x0, int x1) {
    // Worked in 64 bits because x0 + side and left - x0 can leave the range of int for extreme
    // coordinates.
    const std::int64_t left = std::max<std::int64_t>(x0, 0);
    const std::int64_t right =
        std::min({std::int64_t{x1}, std::int64_t{screenWidth}, std::int64_t{x0} + side});
    // Past this point x0 is above -32, so the offset and the width both fit an int and firstBit is
    // at most 31.
    if (left >= right) return {0, 0, 0};
    return {static_cast<int>(left), static_cast<int>(left - x0), static_cast<int>(right - left)};
}

// Written as a select over the whole run rather than a store per lit bit, so
// that it becomes a few vector blends: hundreds of rows go down every frame.
ZORV_VECTOR_LOOP(stencilRow,
                 (std::uint32_t * row, int count, std::uint32_t mask, std::uint32_t colour),
                 (row, count, mask, colour)) {
    // A shift by 32 or more is undefined, so count must not exceed 32, which visibleColumns
    // ensures. Dark pixels are written back with their own value, so all count pixels from row
    // onwards must lie inside the frame.
    for (int x = 0; x < count; ++x) row[x] = (mask >> x & 1) != 0 ? colour : row[x];
}
} // namespace

// The number of random draws depends on what is visible: none after an early return or for rows
// above the screen, but one for each visited row even when no column shows.
void drawSprite(int x0, int y0, int x1, int y1, std::uint32_t colour, const std::uint8_t* atlas,
                int plane, int skipMask, int orientation) {
    if (x0 > screenWidth - 1 || y0 > screenHeight - 1 || x1 < 0 || y1 < 0) return;
    // The orientation indexes atlasRowMasks unchecked further down, so it has to be bounded here.
    if (orientation < 0 || orientation >= orientationCount || atlas == nullptr) return;
    const ColumnRun columns = visibleColumns(x0, x1);
    // A full run of 32 is set apart because 1u << 32 is undefined. A run of 20 gives 0xFFFFF.
    const std::uint32_t runMask = columns.count >= side ? ~0u : (1u << columns.count) - 1u;
    const int slot = precomputedPlane(atlas, plane);
    const int bottom = std::min(y1, screenHeight);
    // Starting at the first on-screen row means a square with y0 = -5 begins at sprite row 5. That
    // first row is drawn whatever the mask, since skipping comes only after a row.
    for (int y = std::max(y0, 0); y < bottom;) {
        // Rows past the sprite's own 32 (a square taller than the sprite) show nothing.
        const std::int64_t sy = std::int64_t{y} - y0;
        if (sy < side && columns.count > 0) {
            const int r = static_cast<int>(sy);
            // The fallback reads the given atlas directly, so a caller's own atlas must have the
            // same layout of 32 * 32 bytes.
            const std::uint32_t mask = slot >= 0 ? atlasRowMasks[slot][orientation][r]
                                                 : rowMask(atlas, plane, orientation, r);
            // Shifting by firstBit lines bit 0 up with firstX. At x0 = -10 the cord's row 2 goes
            // from 0x1FF000 to 0x7FC, which lights screen columns 2 to 10, just where x0 + 12 to
            // x0 + 20 fall.
            stencilRow(framePixels + y * screenWidth + columns.firstX, columns.count,
                       (mask >> columns.firstBit) & runMask, colour);
        }
        // A mask of 0 steps one row at a time and draws the sprite solid; 1 steps by 1 or 2, 2 by
        // 1 or 3, and 3 by 1 to 4. The + 1 keeps the loop moving when the masked draw is 0.
        y += (nextRandom() & skipMask) + 1;
    }
}

} // namespace zorv
