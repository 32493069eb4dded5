/*
 * Turns 32-bit colour words into an 8-bit RGB PNG and back through libpng. Writing goes row by row
 * through the interface whose errors jump back to a setjmp, while reading uses the simplified
 * png_image calls, which return zero on failure. The top byte of a word is not stored, so it reads
 * back as zero.
 */
#include "frame_png.hpp"

#include <cstdio>
#include <png.h>
#include <vector>

namespace zorv::testing {

bool writeFramePng(const std::string& path, const std::uint32_t* frame, int width, int height) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // A null png leaves info null too, so the one check on info below covers both allocations.
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool written = false;
    // An error in a libpng call below jumps back here with a nonzero value: written is still false
    // and the cleanup after the block runs.
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                     8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = frame[y * width + x];
                // The casts keep the low byte, so 0x00FF8040 gives 255, 128, 64.
                row[3 * x] = static_cast<png_byte>(p >> 16);
                row[3 * x + 1] = static_cast<png_byte>(p >> 8);
                row[3 * x + 2] = static_cast<png_byte>(p);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return written;
}

} // namespace zorv::testing

namespace zorv::testing {

bool canReadPng() { return true; }

bool readPng(const std::string& path, PngPicture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without padding, which the 3 * i indexing below relies
    // on. The caller's picture is filled only after this succeeds.
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return false;
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.pixels.resize(static_cast<std::size_t>(picture.width) *
                          static_cast<std::size_t>(picture.height));
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] =
            std::uint32_t{rgb[3 * i]} << 16 | std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
    return true;
}

} // namespace zorv::testing
