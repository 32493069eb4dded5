#include "common/common.hpp"
#include "render/render.hpp"

namespace zorv {

std::array<std::uint8_t, screenPixels> backgroundTexture{};
std::uint32_t backgroundSeed = 0;

namespace {
constexpr int texturePasses = 4;

// One byte of a smoothing pass, from its flat-array neighbours (left, right)
// and its neighbours a row up and down; its own value has no weight.
std::uint8_t smoothed(int left, int right, int up, int down) {
    return static_cast<std::uint8_t>((3 * left + 2 * right + up + 4 * down) / 10);
}

// The texture is one ring of bytes: indices wrap at both ends.
int wrapped(int index) {
    if (index < 0) return index + screenPixels;
    if (index >= screenPixels) return index - screenPixels;
    return index;
}

void smoothWrapped(int i) {
    std::uint8_t* t = backgroundTexture.data();
    t[i] = smoothed(t[wrapped(i - 1)], t[wrapped(i + 1)], t[wrapped(i - screenWidth)],
                    t[wrapped(i + screenWidth)]);
}

// In place and in index order, so the left and upper neighbours already hold
// this pass's values.
void smoothPass() {
    std::uint8_t* t = backgroundTexture.data();
    const int interiorEnd = screenPixels - screenWidth;
    for (int i = 0; i < screenWidth; ++i) smoothWrapped(i);
    for (int i = screenWidth; i < interiorEnd; ++i)
        t[i] = smoothed(t[i - 1], t[i + 1], t[i - screenWidth], t[i + screenWidth]);
    for (int i = interiorEnd; i < screenPixels; ++i) smoothWrapped(i);
}
} // namespace

void generateBackground() {
    backgroundSeed = randomGeneratorState();
    for (std::uint8_t& grey : backgroundTexture)
        grey = static_cast<std::uint8_t>(nextRandom() & 31);
    for (int pass = 0; pass < texturePasses; ++pass) smoothPass();
}

} // namespace zorv
