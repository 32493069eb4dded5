#include "common/common.hpp"
#include "render/render.hpp"
#include "render/tiles.hpp"
#include "world/world.hpp"

#include <cstdint>

namespace zorv {

namespace {
constexpr int tileSide = 32;
// The world is 64 tiles each way and the view wraps around it.
constexpr std::uint32_t planeMask = worldSide * tileSide - 1;
// Tiles are visited from one tile before the screen's top-left corner, so
// that the flash of an explosion just off-screen still reaches in.
constexpr std::uint32_t visitedWidth = screenWidth + tileSide;
constexpr std::uint32_t visitedHeight = screenHeight + tileSide;
constexpr std::int32_t easingShare = 16;

// Truncating toward zero, not flooring, decides where the camera comes to
// rest: on a target nearer zero, a little short of one farther out. The sum
// wraps as 32-bit arithmetic rather than overflowing.
std::int32_t eased(std::int32_t from, std::int32_t target) {
    const std::uint32_t sum =
        static_cast<std::uint32_t>(easingShare - 1) * static_cast<std::uint32_t>(from) +
        static_cast<std::uint32_t>(target);
    return static_cast<std::int32_t>(sum) / easingShare;
}

// How many of the worlds hold the same value as the shown one at index i.
int matchCount(int i, Cell shown) {
    return (worlds[0][i] == shown) + (worlds[1][i] == shown) + (worlds[2][i] == shown);
}

// The screen offset of world row or column n, plus one tile, on the wrapping plane.
std::uint32_t wrappedOffset(std::int32_t camera, int n) {
    return (static_cast<std::uint32_t>(camera) + static_cast<std::uint32_t>(tileSide * n)) &
           planeMask;
}
// One visible world row: its band of the screen is first laid with the
// background in one pass along the pixel rows, which the memory system
// streams far better than tile after tile of short rows, and each tile then
// goes on top. Every tile covers its whole square, so the band only shows
// where open ground leaves it; an open tile that a flash of this row has
// already reached into draws its ground again, as it would on a bare screen.
void drawViewRow(const World& shown, int r, std::int32_t camX, int y) {
    drawBackground(0, y, screenWidth, y + tileSide);
    bool flashed = false;
    for (int c = 0; c < worldSide; ++c) {
        const std::uint32_t wx = wrappedOffset(camX, c);
        if (wx >= visitedWidth) continue;
        const int i = r * worldSide + c;
        const int x = static_cast<int>(wx) - tileSide;
        const Cell v = shown[i];
        if (flashed) {
            drawTile(x, y, v, matchCount(i, v));
        } else {
            drawTileOnBackground(x, y, v, matchCount(i, v));
        }
        flashed = flashed || throwsFlash(v);
    }
}
} // namespace

int shownWorld() { return (currentWorld.load(std::memory_order_relaxed) & 3) % worldCount; }

void easeCamera() {
    cameraX = eased(cameraX, cameraTargetX);
    cameraY = eased(cameraY, cameraTargetY);
}

// World order, not screen order: where the view wraps, a later row or column
// may stand above or left of an earlier one and covers its flash.
void drawWorldView() {
    const std::int32_t camX = cameraX;
    const std::int32_t camY = cameraY;
    const World& shown = worlds[static_cast<std::size_t>(shownWorld())];
    for (int r = 0; r < worldSide; ++r) {
        const std::uint32_t wy = wrappedOffset(camY, r);
        if (wy >= visitedHeight) continue;
        drawViewRow(shown, r, camX, static_cast<int>(wy) - tileSide);
    }
    drawHud();
}

} // namespace zorv
