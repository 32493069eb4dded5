// Draws the figure's icon art into a Windows icon file: one image for each
// size asked for, each as 32-bit rows with their alpha and the mask that
// older Windows reads, for the game's .exe and its window.
//
//     zorv-ico FILE.ico SIZE...      (each SIZE a multiple of the sprite's side, below 256)

#include "icon_art.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
using namespace zorv::icon;
using zorv::spriteSide;
using Bytes = std::vector<std::uint8_t>;

constexpr int directoryBytes = 6;
constexpr int entryBytes = 16;
constexpr int bitmapHeaderBytes = 40;

void put16(Bytes& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(Bytes& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Each mask row is a whole number of 32-bit words.
int maskRowBytes(int size) { return (size + 31) / 32 * 4; }

std::uint32_t imageBytes(int size) {
    return bitmapHeaderBytes + static_cast<std::uint32_t>(size) * size * 4 +
           static_cast<std::uint32_t>(maskRowBytes(size)) * size;
}

// A bitmap twice as tall as the icon: the colour rows, then the mask's, both
// from the bottom row up.
void putImage(Bytes& out, int size) {
    const std::vector<std::uint8_t> rgba = drawIcon(size);
    put32(out, bitmapHeaderBytes);
    put32(out, static_cast<std::uint32_t>(size));
    put32(out, static_cast<std::uint32_t>(2 * size));
    put16(out, 1);
    put16(out, 32);
    for (int field = 0; field < 6; ++field) put32(out, 0);
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            for (const int channel : {2, 1, 0, 3}) out.push_back(p[channel]);
        }
    }
    for (int y = size - 1; y >= 0; --y) {
        Bytes row(static_cast<std::size_t>(maskRowBytes(size)), 0);
        for (int x = 0; x < size; ++x) {
            const bool clear = rgba[(static_cast<std::size_t>(y) * size + x) * 4 + 3] == 0;
            if (clear)
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> x % 8);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
}

Bytes drawIconFile(const std::vector<int>& sizes) {
    Bytes out;
    put16(out, 0);
    put16(out, 1);
    put16(out, static_cast<unsigned>(sizes.size()));
    std::uint32_t offset = directoryBytes + entryBytes * static_cast<std::uint32_t>(sizes.size());
    for (const int size : sizes) {
        out.push_back(static_cast<std::uint8_t>(size));
        out.push_back(static_cast<std::uint8_t>(size));
        out.push_back(0);
        out.push_back(0);
        put16(out, 1);
        put16(out, 32);
        put32(out, imageBytes(size));
        put32(out, offset);
        offset += imageBytes(size);
    }
    for (const int size : sizes) putImage(out, size);
    return out;
}
} // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    bool drawable = !sizes.empty();
    for (const int size : sizes) drawable = drawable && sizeIsDrawable(size) && size < 256;
    if (!drawable) {
        std::fprintf(stderr, "usage: zorv-ico FILE.ico SIZE... (each a multiple of %d below 256)\n",
                     spriteSide);
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const Bytes bytes = drawIconFile(sizes);
    const bool whole = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && whole ? 0 : 1;
}
