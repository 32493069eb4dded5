#include "e2e.hpp"
#include "frame_png.hpp"
#include "render/render.hpp"

#include <algorithm>
#include <array>
#include <bit>

namespace zorv::e2e {

namespace {
// In words of four bytes, so a dump under 100 bytes is refused. Every Field index must stay below
// this.
constexpr int headerWords = 25;
constexpr std::size_t colourEntryBytes = 12;
constexpr std::uint32_t zPixmap = 2;
constexpr std::uint32_t lowByteFirst = 0;
constexpr std::uint32_t lowColourBits = 0xFFFFFF;
constexpr int hudHeight = 32;
// The view moves by whole cells of 32 pixels and eases to rest short of its
// target: a few cells either way covers every step the checks take.
constexpr int shiftReach = 160;
// One pixel in 16 is compared, since viewShift repeats the scan for 321 offsets.
constexpr int sampleSpacing = 4;

// The header's fields that the reader needs, in their order in the file.
enum Field {
    // Values are word indices, not byte offsets: Width is at byte 16.
    HeaderSize = 0,
    PixmapFormat = 2,
    Width = 4,
    Height = 5,
    ByteOrder = 7,
    BitsPerPixel = 11,
    BytesPerLine = 12,
    RedMask = 14,
    GreenMask = 15,
    BlueMask = 16,
    ColourCount = 19,
};

std::uint32_t bigEndianWord(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    // The cast keeps a byte of 0x80 or more from sign-extending over the bytes already shifted in.
    for (std::size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<std::uint8_t>(bytes[at + k]);
    return v;
}

std::uint32_t pixelValue(const std::uint8_t* p, std::uint32_t bytesPerPixel,
                         std::uint32_t byteOrder) {
    std::uint32_t v = 0;
    for (std::uint32_t k = 0; k < bytesPerPixel; ++k) {
        // The value is built from its highest byte down, so low-byte-first data is read backwards:
        // 33 22 11 00 gives 0x00112233.
        const std::uint32_t byte = p[byteOrder == lowByteFirst ? bytesPerPixel - 1 - k : k];
        v = v << 8 | byte;
    }
    return v;
}

// One colour channel as 8 bits, wherever its mask puts it. On Xvfb the
// channels of its direct-colour visual map straight to intensities.
std::uint32_t channel(std::uint32_t value, std::uint32_t mask) {
    // countr_zero(0) is 32, and shifting a 32-bit value that far is undefined.
    if (mask == 0) return 0;
    const std::uint32_t bits = (value & mask) >> std::countr_zero(mask);
    const int width = std::popcount(mask);
    // Wide channels lose their low bits; narrow ones are filled with zeros, so a 5-bit 31 becomes
    // 248, not 255.
    return width >= 8 ? bits >> (width - 8) : bits << (8 - width);
}

bool inLayer(const Picture& layer, int x, int y) { return layer.at(x, y) != untouched; }

// Maps the middle of cell n of a row of from cells to a cell in a row of to cells, doubling both
// sides to stay in integers. From 640 to 1024, n = 1 gives 3072 / 1280 = 2.
int scaledMiddle(int n, int from, int to) {
    return static_cast<int>((2LL * n + 1) * to / (2LL * from));
}

// The frame pixels that the screen pixel at n could show under nearest
// scaling, by rounding down or to the nearest.
std::array<int, 2> nearestSources(int n, int screenSize, int frameSize) {
    // The two can differ: for n = 3, screen 1024 and frame 640, down is 1920 / 1024 = 1 and
    // nearest is 4480 / 2048 = 2.
    const int down = static_cast<int>(1LL * n * frameSize / screenSize);
    const int nearest = std::min(scaledMiddle(n, screenSize, frameSize), frameSize - 1);
    return {down, nearest};
}

bool showsNearest(const Picture& screen, const Picture& frame, int x, int y) {
    const std::uint32_t shown = screen.at(x, y);
    // Rows and columns are tried in all four combinations, so the axes may round differently.
    for (int fy : nearestSources(y, screen.height, frame.height))
        for (int fx : nearestSources(x, screen.width, frame.width))
            if (frame.at(fx, fy) == shown) return true;
    return false;
}

// Open ground shows the background texture, which is laid out on the screen
// and stays put while the world moves over it: dark greys.
bool isOpenGround(std::uint32_t c) {
    const std::uint32_t grey = c & 0xFF;
    // 0x1F1F1F counts as ground, 0x202020 does not.
    return grey < 32 && c == (grey | grey << 8 | grey << 16);
}

double agreementAt(const Picture& before, const Picture& after, Axis axis, int offset) {
    int same = 0;
    int compared = 0;
    const bool across = axis == Axis::Across;
    const int dx = across ? offset : 0;
    const int dy = across ? 0 : offset;
    // Only pixels whose partner at every offset tried lies in the view.
    const int marginX = across ? shiftReach : 0;
    const int marginY = across ? 0 : shiftReach;
    // Every pixel along the axis, so that a shift of one pixel moves every
    // edge of a wall onto a pixel compared: sampled sparsely that way, a
    // view moved by one pixel agreed with the one before about as well as
    // the same view did, once rocks had fallen and creatures had walked.
    const int stepX = across ? 1 : sampleSpacing;
    const int stepY = across ? sampleSpacing : 1;
    for (int y = hudHeight + marginY; y < after.height - marginY; y += stepY) {
        for (int x = marginX; x < after.width - marginX; x += stepX) {
            const std::uint32_t seen = after.at(x, y);
            if (isOpenGround(seen)) continue;
            same += seen == before.at(x - dx, y - dy);
            ++compared;
        }
    }
    return compared == 0 ? 0 : static_cast<double>(same) / compared;
}
} // namespace

Picture readXwd(const std::string& bytes) {
    if (bytes.size() < headerWords * 4) return {};
    std::array<std::uint32_t, headerWords> h{};
    for (std::size_t k = 0; k < h.size(); ++k) h[k] = bigEndianWord(bytes, 4 * k);
    const std::uint32_t bits = h[BitsPerPixel];
    if (h[PixmapFormat] != zPixmap || (bits != 24 && bits != 32)) return {};
    // The pixels follow the header, whose length the dump states itself, and the colour table.
    const std::size_t start = h[HeaderSize] + std::size_t{h[ColourCount]} * colourEntryBytes;
    const std::size_t width = h[Width];
    const std::size_t height = h[Height];
    const std::size_t stride = h[BytesPerLine];
    // Rows may be padded, so the stride can exceed the pixel bytes. A dump cut short is refused
    // whole.
    if (stride < width * bits / 8 || bytes.size() < start + stride * height) return {};
    Picture picture{static_cast<int>(width), static_cast<int>(height), {}};
    picture.pixels.reserve(width * height);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data()) + start;
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t v =
                pixelValue(data + y * stride + x * bits / 8, bits / 8, h[ByteOrder]);
            picture.pixels.push_back(channel(v, h[RedMask]) << 16 | channel(v, h[GreenMask]) << 8 |
                                     channel(v, h[BlueMask]));
        }
    }
    return picture;
}

Picture drawnByGame(const std::function<void()>& draw) {
    Picture layer{screenWidth, screenHeight,
                  std::vector<std::uint32_t>(static_cast<std::size_t>(screenPixels), untouched)};
    // The drawing code writes through this global, so it is aimed at the layer for the call and
    // then put back.
    std::uint32_t* const saved = framePixels;
    framePixels = layer.pixels.data();
    draw();
    framePixels = saved;
    return layer;
}

int pixelsDifferentFrom(const Picture& shot, const Picture& layer) {
    // A shot too small counts as wholly different, which also keeps the reads below in bounds.
    if (shot.width < layer.width || shot.height < layer.height) return layer.width * layer.height;
    int different = 0;
    for (int y = 0; y < layer.height; ++y)
        for (int x = 0; x < layer.width; ++x)
            different += inLayer(layer, x, y) && shot.at(x, y) != layer.at(x, y);
    return different;
}

int countColour(const Picture& shot, std::uint32_t colour, int x0, int y0, int x1, int y1) {
    int count = 0;
    // Clamping means that a rectangle reaching outside the picture counts only the part inside.
    for (int y = std::max(y0, 0); y < std::min(y1, shot.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, shot.width); ++x)
            count += shot.at(x, y) == colour;
    return count;
}

int pixelsNotStatic(const Picture& shot, const Picture& layer) {
    // One index serves both pictures, and the pattern depends on it, so the sizes must be equal.
    if (shot.width != layer.width || shot.height != layer.height) return layer.width * layer.height;
    // The seed shows in any pixel outside the text; pixel 0 is never under it.
    const std::uint32_t seed = shot.pixels[0] & lowColourBits;
    int wrong = 0;
    for (std::size_t i = 0; i < shot.pixels.size(); ++i) {
        if (layer.pixels[i] != untouched) continue;
        // XOR with the same spread undoes it: pixel 2 holds seed ^ 26, and ^ 26 gives the seed
        // back.
        const std::uint32_t spread = 13u * static_cast<std::uint32_t>(i);
        wrong += ((shot.pixels[i] ^ spread) & lowColourBits) != seed;
    }
    return wrong;
}

Picture unscaled(const Picture& screen, int width, int height) {
    Picture frame{width, height, {}};
    frame.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Reading at the middle keeps away from the edges, where rounding down and rounding to the
    // nearest may pick different frame pixels.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame.pixels.push_back(screen.at(scaledMiddle(x, width, screen.width),
                                             scaledMiddle(y, height, screen.height)));
    return frame;
}

int pixelsNotNearest(const Picture& screen, const Picture& frame) {
    int wrong = 0;
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x) wrong += !showsNearest(screen, frame, x, y);
    return wrong;
}

Shift viewShift(const Picture& before, const Picture& after, Axis axis) {
    Shift best;
    // Agreement 0 tells the caller that nothing was matched; offset 0 alone would look like a view
    // at rest.
    if (before.width != after.width || before.height != after.height) return best;
    for (int offset = -shiftReach; offset <= shiftReach; ++offset) {
        const double agreement = agreementAt(before, after, axis, offset);
        // On a tie the first offset tried, the most negative, stays.
        if (agreement > best.agreement) best = {offset, agreement};
    }
    return best;
}

void savePicture(const std::string& path, const Picture& picture) {
    if (!picture.empty())
        zorv::testing::writeFramePng(path, picture.pixels.data(), picture.width, picture.height);
}

namespace {
constexpr std::uint32_t white = 0xFFFFFF;
constexpr std::uint32_t hudColour = 0xFFFFCC;
// Index into the game's frame: at(28, 48) is 48 * 640 + 28 = 30748.
constexpr int at(int x, int y) { return y * screenWidth + x; }
} // namespace

bool isWindowSized(const Picture& p) { return p.width == screenWidth && p.height == screenHeight; }

const Picture& titleLayer() {
    // Drawn once, on first use, and shared by later calls.
    static const Picture layer =
        drawnByGame([] { drawShadowText(at(28, 48), "PHLOXEN@ZORV", 6, white); });
    return layer;
}

const Picture& hudLayer() {
    static const Picture layer = drawnByGame([] {
        // Black differs from untouched, so the whole strip is compared and a stray pixel between
        // the glyphs counts as a difference.
        fillRect(0, 0, screenWidth, hudHeight, 0);
        drawGlyphs(at(6, 7), "0@CORDS@CONNECTED", 2, hudColour);
        drawGlyphs(at(445, 7), "PHLOXEN@ZORV", 2, hudColour);
    });
    return layer;
}

// Drawn anew on each call, as the text varies; a caller checking many shots can keep the layer.
Picture worldNameLayer(const char* name) {
    return drawnByGame([name] { drawShadowText(at(70, 230), name, 6, white); });
}

bool showsTitle(const Picture& p) {
    return isWindowSized(p) && pixelsDifferentFrom(p, titleLayer()) == 0;
}

bool showsHud(const Picture& p) {
    return isWindowSized(p) && pixelsDifferentFrom(p, hudLayer()) == 0;
}

bool showsStaticWith(const Picture& p, const Picture& name) {
    // The two counts cover complementary pixels, the name's and all others, so together they check
    // the whole window.
    return isWindowSized(p) && pixelsDifferentFrom(p, name) == 0 && pixelsNotStatic(p, name) == 0;
}

} // namespace zorv::e2e
