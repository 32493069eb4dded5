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
// The generator's state from which the texture in use was drawn: seeded
// with it, generateBackground builds the same texture again.
extern std::uint32_t backgroundSeed;

// --- Operations of the font, tiles, world view and screens (declared here so
// every subsystem codes against one set of names; each is defined in its own
// file of this folder). Positions of text are pixel indices y * 640 + x. ---

// The font: one glyph of 5 rows for every character code from "0" to "Z"; in
// a row byte bit 7 is the leftmost column, and bit 0 is always the gap to the
// next glyph. "@" is blank and is the word space of every text.
inline constexpr int firstGlyphCode = '0';
inline constexpr int lastGlyphCode = 'Z';
inline constexpr int glyphCount = lastGlyphCode - firstGlyphCode + 1;
inline constexpr int glyphRows = 5;
using Glyph = std::array<std::uint8_t, glyphRows>;
extern const std::array<Glyph, glyphCount> fontGlyphs;

// One character at a pixel index, each lit font pixel a scale x scale block
// of colour. Codes outside the font draw nothing; blocks that would leave the
// frame are clipped. Called by the screens.
void drawGlyph(int position, int code, int scale, std::uint32_t colour);
// A zero-terminated string, the pen advancing 8 * scale pixels per character.
void drawGlyphs(int position, const char* text, int scale, std::uint32_t colour);
// The string in black at position, then in colour one pixel up and left of it
// (two at scales above 3): a drop shadow. Every title and notice text.
void drawShadowText(int position, const char* text, int scale, std::uint32_t colour);

// The four 32x32 sprites, one bit plane each in every byte (row * 32 + column).
inline constexpr int spriteSide = 32;
inline constexpr int cordPlane = 1;
inline constexpr int rockPlane = 2;
inline constexpr int moverPlane = 4;
inline constexpr int playerPlane = 8;
extern const std::array<std::uint8_t, spriteSide * spriteSide> spriteAtlas;

// The raised block's colours of each world, red, green, blue: the top and
// left edges light, the face mid, the bottom and right edges dark.
struct BlockColours {
    std::uint32_t light, mid, dark;
};
extern const std::array<BlockColours, 3> worldPalette;

// The sprite orientation of a mover, indexed by its kind minus MoverRight.
extern const std::array<int, 4> moverOrientation;

// Stencils one plane of the atlas in colour into the square (x0, y0) to
// (x1, y1), clipped to the screen, in orientation 0 as stored, 1 upside down,
// 2 mirrored across the main diagonal, 3 turned a quarter clockwise. After
// every drawn row one random draw r advances (r & skipMask) + 1 rows, so a
// nonzero mask thins the sprite afresh every frame.
void drawSprite(int x0, int y0, int x1, int y1, std::uint32_t colour, const std::uint8_t* atlas,
                int plane, int skipMask, int orientation);
// One cell value as its 32x32 tile at (x, y): terrain, grey block or
// explosion flash, the darkening when fewer than 3 worlds agree (matchCount),
// and the object's sprite. Any value and any position are safe. Called by the
// world view for every visible cell and by the title page.
void drawTile(int x, int y, int value, int matchCount);

// The world on screen, 0..2: `currentWorld` without its switch latch flag.
int shownWorld();

// The camera easing step: a sixteenth of the way toward the targets, every tick.
void easeCamera();
// The shown world around the camera, the plane wrapping every 64 tiles, then
// the HUD. Every frame in play and behind the title page.
void drawWorldView();

// The names shown over the switch static, indexed by world.
extern const std::array<const char*, 3> worldNames;
// Advances with every static frame, across games; never reset.
extern std::uint32_t staticSeed;

// The title and the page of the six that tickCount selects. Title frames.
void drawTitlePage();
// The black top bar with the score and the name of the game; nothing on the
// title screen. The world view's last step.
void drawHud();
// The notice that the figure is lost in the shown world.
void drawDeathNotice();
// The whole frame as moving static and the name of the world switched to.
// Frames in play while the world-switch key is held.
void drawSwitchStatic();

} // namespace zorv
