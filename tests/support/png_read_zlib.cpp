// Reading PNG files with zlib alone, for targets that have zlib but no
// libpng (the Windows build of the tests): 8-bit RGB or RGBA, not
// interlaced, which is what the golden pictures are.
#include "frame_png.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <zlib.h>

namespace zorv::testing {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::array<std::uint8_t, 8> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t colourRgb = 2;
constexpr std::uint8_t colourRgba = 6;

// Big-endian, as PNG stores its numbers: 00 00 02 80 gives 640. The bytes are widened first,
// because one of 128 or more shifted by 24 would not fit a signed int.
std::uint32_t readWord(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Appends to bytes, so the caller passes an empty vector.
bool readFile(const std::string& path, Bytes& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    std::uint8_t buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    return true;
}

struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Bytes per pixel, 3 or 4; 0 means no header seen yet or a format not taken, which readChunks
    // turns into failure at IEND.
    int channels = 0;
};

// The header and every image data chunk, joined; false on anything else
// than the plain 8-bit RGB or RGBA that this reader takes.
bool readChunks(const Bytes& file, Header& header, Bytes& compressed) {
    if (file.size() < signature.size() ||
        !std::equal(signature.begin(), signature.end(), file.begin()))
        return false;
    // 12 is what a chunk takes besides its data: length word, type and CRC, four bytes each. With
    // that many bytes left, the subtraction in the length check below cannot wrap.
    for (std::size_t at = signature.size(); at + 12 <= file.size();) {
        const std::uint32_t length = readWord(&file[at]);
        if (length > file.size() - at - 12) return false;
        const std::uint8_t* type = &file[at + 4];
        const std::uint8_t* data = &file[at + 8];
        const std::string name(type, type + 4);
        if (name == "IHDR" && length == 13) {
            header.width = readWord(data);
            header.height = readWord(data + 4);
            // In header order: bit depth 8, then compression, filter method and interlace all 0.
            // Byte 9, the colour type, picks the channel count.
            const bool plain = data[8] == 8 && data[10] == 0 && data[11] == 0 && data[12] == 0;
            header.channels = !plain ? 0 : data[9] == colourRgb ? 3 : data[9] == colourRgba ? 4 : 0;
        } else if (name == "IDAT") {
            // The chunks are pieces of one zlib stream, cut anywhere, so they are joined before
            // any is inflated.
            compressed.insert(compressed.end(), data, data + length);
        } else if (name == "IEND") {
            return header.channels != 0;
        }
        // Other chunk types are stepped over too. The header chunk at 8 with 13 data bytes puts
        // the next one at 33.
        at += 12 + length;
    }
    return false;
}

// Picks whichever of left, above and upper left is nearest to a + b - c; ties go to a, then b. For
// 10, 20, 15 the estimate is 15, so c wins.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes each row's filter in place; false on an unknown filter.
bool unfilter(Bytes& raw, const Header& header) {
    const std::size_t stride = header.width * static_cast<std::size_t>(header.channels);
    const int bpp = header.channels;
    for (std::uint32_t y = 0; y < header.height; ++y) {
        std::uint8_t* row = &raw[y * (stride + 1)];
        // Rows go top down and bytes left to right, so the neighbours read here are already
        // restored. Outside the picture they count as 0.
        const std::uint8_t* above = y > 0 ? row - (stride + 1) : nullptr;
        const std::uint8_t filter = row[0];
        std::uint8_t* px = row + 1;
        const std::uint8_t* up = above != nullptr ? above + 1 : nullptr;
        for (std::size_t i = 0; i < stride; ++i) {
            // The byte one pixel back, not one byte back: red is predicted from red.
            const int a = i >= static_cast<std::size_t>(bpp) ? px[i - bpp] : 0;
            const int b = up != nullptr ? up[i] : 0;
            const int c = up != nullptr && i >= static_cast<std::size_t>(bpp) ? up[i - bpp] : 0;
            int predicted = 0;
            switch (filter) {
            case 0:
                predicted = 0;
                break;
            case 1:
                predicted = a;
                break;
            case 2:
                predicted = b;
                break;
            case 3:
                // Summed as int, so 200 and 100 average to 150 without losing the carry.
                predicted = (a + b) / 2;
                break;
            case 4:
                predicted = paeth(a, b, c);
                break;
            default:
                return false;
            }
            // The cast keeps the sum modulo 256, as the filters require: 250 + 10 gives 4.
            px[i] = static_cast<std::uint8_t>(px[i] + predicted);
        }
    }
    return true;
}

} // namespace

bool canReadPng() { return true; }

bool readPng(const std::string& path, PngPicture& picture) {
    Bytes file;
    Header header;
    Bytes compressed;
    if (!readFile(path, file) || !readChunks(file, header, compressed)) return false;
    const std::size_t stride = header.width * static_cast<std::size_t>(header.channels);
    // One filter byte leads each row: 640 by 480 in RGB needs 480 * 1921 = 922080 bytes.
    Bytes raw(header.height * (stride + 1));
    uLongf rawLength = static_cast<uLongf>(raw.size());
    // rawLength goes in as the room available and comes back as the bytes produced; a stream that
    // yields fewer than the header promises is refused before unfilter runs.
    if (uncompress(raw.data(), &rawLength, compressed.data(),
                   static_cast<uLong>(compressed.size())) != Z_OK ||
        rawLength != raw.size() || !unfilter(raw, header))
        return false;
    // picture is first touched here, so a failed read leaves the caller's as it was.
    picture.width = static_cast<int>(header.width);
    picture.height = static_cast<int>(header.height);
    picture.pixels.resize(static_cast<std::size_t>(header.width) * header.height);
    for (std::uint32_t y = 0; y < header.height; ++y) {
        // The last + 1 skips the row's filter byte. Stepping px by the channel count passes over
        // alpha.
        const std::uint8_t* px = &raw[y * (stride + 1) + 1];
        for (std::uint32_t x = 0; x < header.width; ++x, px += header.channels)
            picture.pixels[y * header.width + x] =
                std::uint32_t{px[0]} << 16 | std::uint32_t{px[1]} << 8 | px[2];
    }
    return true;
}

} // namespace zorv::testing
