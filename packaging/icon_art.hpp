// The figure's sprite as icon art: RGBA pixels of a square of the size asked
// for, white with a dark rim just inside its own edge, so that it reads on
// light and dark backgrounds alike, and transparent everywhere else. Drawn
// into the desktop's PNG icons and the web page's favicon.
#pragma once

#include "render/render.hpp"

#include <cstdint>
#include <vector>

namespace zorv::icon {

inline constexpr std::uint32_t faceColour = 0xFFFFFF;
inline constexpr std::uint32_t rimColour = 0x202020;
inline constexpr int largestSize = 16 * spriteSide;

// The sizes the art is drawn at: whole pixels of the sprite, up to the largest.
inline bool sizeIsDrawable(int size) {
    return size >= spriteSide && size <= largestSize && size % spriteSide == 0;
}

inline bool litInSprite(int column, int row) {
    if (column < 0 || row < 0 || column >= spriteSide || row >= spriteSide) return false;
    return (zorv::spriteAtlas[row * spriteSide + column] & zorv::playerPlane) != 0;
}

// Whole multiples of the sprite keep every sprite pixel a crisp square.
inline bool litInIcon(int x, int y, int size) {
    if (x < 0 || y < 0 || x >= size || y >= size) return false;
    return litInSprite(x * spriteSide / size, y * spriteSide / size);
}

inline bool onRim(int x, int y, int size) {
    return !litInIcon(x - 1, y, size) || !litInIcon(x + 1, y, size) || !litInIcon(x, y - 1, size) ||
           !litInIcon(x, y + 1, size);
}

inline void putPixel(std::uint8_t* rgba, std::uint32_t colour) {
    rgba[0] = static_cast<std::uint8_t>(colour >> 16);
    rgba[1] = static_cast<std::uint8_t>(colour >> 8);
    rgba[2] = static_cast<std::uint8_t>(colour);
    rgba[3] = 0xFF;
}

inline std::vector<std::uint8_t> drawIcon(int size) {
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

} // namespace zorv::icon
