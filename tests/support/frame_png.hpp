// Test helpers: writes a frame to a PNG file so that a failing pixel test can
// be looked at, and reads one back. Not part of the game. Everything that
// needs libpng is in frame_png.cpp, behind these functions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorv::testing {

// Writes the frame (0x00RRGGBB words, width per row) to path; false on failure.
bool writeFramePng(const std::string& path, const std::uint32_t* frame, int width = 640,
                   int height = 480);

// A picture read from a file, as 0x00RRGGBB words row by row.
struct PngPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// Whether this build can read PNG files at all (a build without libpng
// cannot, and compares no golden pictures).
bool canReadPng();

// Reads an 8-bit RGB or RGBA file, alpha dropped; false when it cannot.
bool readPng(const std::string& path, PngPicture& picture);

} // namespace zorv::testing
