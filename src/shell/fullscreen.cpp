// Full screen as the web page has it: the picture at the largest whole
// multiple of its pixels that fits, centred on black, so that every pixel of
// the game is a square of whole screen pixels and nothing shimmers as the
// view scrolls. The screen's own mode is kept; the game scales its finished
// frame into it.
#include "render/render.hpp"
#include "shell/shell.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace zorv {

namespace {
constexpr std::uint32_t black = 0;

// Whether a multiple of the picture fills at least four fifths of what the
// largest fit of the picture would, across or down. One that leaves more
// empty looks lost on the screen; slightly uneven pixels read better there.
bool fillsEnough(int multiple, int roomWidth, int roomHeight) {
    return 5 * multiple * screenWidth >= 4 * roomWidth ||
           5 * multiple * screenHeight >= 4 * roomHeight;
}

PictureBox centred(int width, int height, int roomWidth, int roomHeight) {
    // Rounded as the page rounds half a pixel: to the right and down.
    return {(roomWidth - width + 1) / 2, (roomHeight - height + 1) / 2, width, height};
}

// The first of the screen pixels, along one way, that show frame pixel n,
// each screen pixel showing the frame pixel under its middle; at n = size,
// the end of the picture.
int firstShowing(int n, int frameSize, int boxSize) {
    return (2 * n * boxSize + frameSize - 1) / (2 * frameSize);
}

template <std::size_t N> std::array<int, N + 1> runStarts(int boxSize) {
    std::array<int, N + 1> starts{};
    for (std::size_t n = 0; n <= N; ++n)
        starts[n] = firstShowing(static_cast<int>(n), static_cast<int>(N), boxSize);
    return starts;
}

std::uint32_t* rowAt(std::uint8_t* rows, int pitch, int y) {
    return reinterpret_cast<std::uint32_t*>(rows + static_cast<std::ptrdiff_t>(y) * pitch);
}

// One frame row widened by a whole factor, each pixel written factor times.
template <int Factor> void widenRow(const std::uint32_t* from, std::uint32_t* to) {
    for (int x = 0; x < screenWidth; ++x)
        for (int k = 0; k < Factor; ++k) *to++ = from[x];
}

void widenRowBy(int factor, const std::uint32_t* from, std::uint32_t* to) {
    switch (factor) {
    case 1:
        std::memcpy(to, from, screenWidth * sizeof *to);
        return;
    case 2:
        widenRow<2>(from, to);
        return;
    case 3:
        widenRow<3>(from, to);
        return;
    case 4:
        widenRow<4>(from, to);
        return;
    default:
        for (int x = 0; x < screenWidth; ++x) to = std::fill_n(to, factor, from[x]);
    }
}

// Wider than any screen's picture that is not a whole multiple: the 4:3 fit
// is taken only below five times the picture's width.
constexpr int widestStretch = 16384;

// Which frame column each screen column of the box shows, for a box that is
// not a whole multiple wide.
std::array<std::uint16_t, widestStretch> columnSource{};

void mapColumns(int boxWidth) {
    const auto across = runStarts<screenWidth>(boxWidth);
    for (int x = 0; x < screenWidth; ++x)
        std::fill(columnSource.begin() + across[x], columnSource.begin() + across[x + 1],
                  static_cast<std::uint16_t>(x));
}

void stretchRow(int boxWidth, const std::uint32_t* from, std::uint32_t* to) {
    for (int x = 0; x < boxWidth; ++x) to[x] = from[columnSource[x]];
}
} // namespace

PictureBox fullScreenBox(int roomWidth, int roomHeight) {
    const int multiple = std::min(roomWidth / screenWidth, roomHeight / screenHeight);
    if (multiple >= 1 && fillsEnough(multiple, roomWidth, roomHeight))
        return centred(multiple * screenWidth, multiple * screenHeight, roomWidth, roomHeight);
    // A width of a multiple of 4 keeps the 4:3 height whole.
    const int width = std::max(4, std::min(roomWidth, roomHeight * 4 / 3) / 4 * 4);
    return centred(width, width * 3 / 4, roomWidth, roomHeight);
}

void scaleFrameInto(const std::uint32_t* frame, std::uint8_t* rows, int pitch, PictureBox box) {
    const auto down = runStarts<screenHeight>(box.height);
    const int factor = box.width / screenWidth;
    const bool whole = box.width == factor * screenWidth;
    if (!whole) box.width = std::min(box.width, widestStretch);
    if (!whole) mapColumns(box.width);
    const auto rowBytes = static_cast<std::size_t>(box.width) * sizeof(std::uint32_t);
    for (int y = 0; y < screenHeight; ++y) {
        if (down[y] == down[y + 1]) continue; // a row that a smaller box leaves out
        std::uint32_t* first = rowAt(rows, pitch, box.y + down[y]) + box.x;
        const std::uint32_t* from = frame + y * screenWidth;
        if (whole) {
            widenRowBy(factor, from, first);
        } else {
            stretchRow(box.width, from, first);
        }
        // The rows below that show the same frame row are copies of the first.
        for (int r = down[y] + 1; r < down[y + 1]; ++r)
            std::memcpy(rowAt(rows, pitch, box.y + r) + box.x, first, rowBytes);
    }
}

void blackenAround(std::uint8_t* rows, int pitch, int roomWidth, int roomHeight, PictureBox box) {
    const int right = box.x + box.width;
    const int bottom = box.y + box.height;
    for (int y = 0; y < roomHeight; ++y) {
        std::uint32_t* row = rowAt(rows, pitch, y);
        if (y < box.y || y >= bottom) {
            std::fill_n(row, roomWidth, black);
            continue;
        }
        std::fill_n(row, box.x, black);
        std::fill(row + right, row + roomWidth, black);
    }
}

} // namespace zorv
