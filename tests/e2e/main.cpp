#include "e2e.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace zorv::e2e {
std::string gamePath;
int slowness = 1;

namespace {
// Under Wine, the prefix's server for the whole program; every case fails
// with the reason when it did not start.
class WineServer : public ::testing::Environment {
  public:
    void SetUp() override { ASSERT_EQ(startWineServer(), ""); }
    void TearDown() override { stopWineServer(); }
};
} // namespace
} // namespace zorv::e2e

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s GAME [SLOWNESS]\n", argv[0]);
        return 2;
    }
    zorv::e2e::gamePath = argv[1];
    if (argc > 2) zorv::e2e::slowness = std::max(1, std::atoi(argv[2]));
    ::testing::AddGlobalTestEnvironment(new zorv::e2e::WineServer);
    return RUN_ALL_TESTS();
}
