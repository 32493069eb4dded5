#include "common/common.hpp"

namespace zorv {

namespace {
// A linear congruential generator, the classic one behind many C libraries'
// rand(): one multiply and add per draw, which matters because every drawn
// sprite row takes a draw. Its top bits are the good ones, so the result is
// taken from bits 16..30.
std::uint32_t generatorState = 1;
} // namespace

void seedRandom(std::uint32_t seed) { generatorState = seed; }

std::uint32_t randomGeneratorState() { return generatorState; }

int nextRandom() {
    generatorState = generatorState * 1103515245u + 12345u;
    return static_cast<int>((generatorState >> 16) & 0x7FFFu);
}

} // namespace zorv
