/*
 * Lets GoogleTest take its own flags out of the command line, then stores the game's path and
 * slowness before the tests run.
 */
#include "e2e.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace zorv::e2e {
std::string gamePath;
int slowness = 1;
} // namespace zorv::e2e

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s GAME [SLOWNESS]\n", argv[0]);
        return 2;
    }
    zorv::e2e::gamePath = argv[1];
    // Zero, negative or non-numeric text becomes 1.
    if (argc > 2) zorv::e2e::slowness = std::max(1, std::atoi(argv[2]));
    return RUN_ALL_TESTS();
}
