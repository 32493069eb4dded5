// Test helper: compares a picture with a committed golden PNG that a person
// has looked at once. On a difference, or without a golden picture yet, the
// actual picture and a difference image are written to the working folder
// and the failure says where.
#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zorv::testing {

// pixels: 0x00RRGGBB words, width per row; name: the golden file's name
// without ".png" in tests/golden/.
::testing::AssertionResult matchesGolden(const std::string& name,
                                         const std::vector<std::uint32_t>& pixels, int width,
                                         int height);

} // namespace zorv::testing
