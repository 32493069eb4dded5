// Test helper: writes a 640x480 frame to a PNG file so that a failing pixel
// test can be looked at. Not part of the game.
#pragma once

#include <cstdint>
#include <string>

namespace zorv::testing {

// Writes the frame (0x00RRGGBB words, 640 per row) to path; false on failure.
bool writeFramePng(const std::string& path, const std::uint32_t* frame, int width = 640,
                   int height = 480);

} // namespace zorv::testing
