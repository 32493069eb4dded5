// Everything drawn into the frame: rectangle primitives and the background
// texture. Game thread only, between the main loop's lock and unlock.
#pragma once

#include <array>
#include <cstdint>

namespace zorv {

inline constexpr int screenWidth = 640;
inline constexpr int screenHeight = 480;
inline constexpr int screenPixels = screenWidth * screenHeight;

// The 640x480 pixel words, 0x00RRGGBB, pixel (x, y) at y * 640 + x, into which
// every drawing operation writes. Starts on a frame of the game's own; the
// main loop points it at (or copies it into) the screen surface, a test at its
// own array.
extern std::uint32_t* framePixels;

// Rectangles are half-open, (x0, y0) inclusive to (x1, y1) exclusive, in
// pixels; each coordinate is clamped to the screen on its own and an empty
// result draws nothing, so any coordinates are safe.

// Sets every pixel of the rectangle to colour. Used for blocks, bevels,
// explosion flashes and the HUD bar.
void fillRect(int x0, int y0, int x1, int y1, std::uint32_t colour);

// Copies the background texture's greys into the rectangle.
void drawBackground(int x0, int y0, int x1, int y1);

// Darkens the rectangle by the pulse of `tickCount`: every byte of every pixel
// times f / 64, f running 32, 30, .. 0, .. 30 over 32 ticks. Marks cells on
// which the worlds disagree.
void dimRect(int x0, int y0, int x1, int y1);

// One grey level 0..31 per screen pixel, tied to the screen rather than the
// world; built once at start-up.
extern std::array<std::uint8_t, screenPixels> backgroundTexture;

// Fills the texture with random noise and smooths it four times in place.
// Called once by start-up, after seeding and before the first new game.
void generateBackground();

// --- Operations of the font, tiles, world view and screens (declared here so
// every subsystem codes against one set of names; each is defined in its own
// file of this folder). Positions of text are pixel indices y * 640 + x. ---

void drawGlyph(int position, int code, int scale, std::uint32_t colour);
void drawGlyphs(int position, const char* text, int scale, std::uint32_t colour);
void drawShadowText(int position, const char* text, int scale, std::uint32_t colour);

void drawSprite(int x0, int y0, int x1, int y1, std::uint32_t colour, const std::uint8_t* atlas,
                int plane, int skipMask, int orientation);
void drawTile(int x, int y, int value, int matchCount);

// The camera easing step: a sixteenth of the way toward the targets, every tick.
void easeCamera();
void drawWorldView();

void drawTitlePage();
void drawHud();
void drawDeathNotice();
void drawSwitchStatic();

} // namespace zorv
