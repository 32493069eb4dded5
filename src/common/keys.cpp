#include "common/common.hpp"

#include <array>

namespace zorv {

namespace {
constexpr std::array<std::uint8_t, keyCount> releasedKeys{};

struct ArrowRule {
    int key;
    std::int32_t facing;
    int step;
};

// Later rows win, so with several arrows held Right beats Left beats Down
// beats Up.
constexpr std::array<ArrowRule, 4> arrowRules{{
    {keyUp, 0, -64},
    {keyDown, 1, 64},
    {keyLeft, 2, -1},
    {keyRight, 3, 1},
}};
} // namespace

const std::uint8_t* keyState = releasedKeys.data();

int readDirection() {
    int step = 0;
    for (const ArrowRule& rule : arrowRules) {
        if (keyState[rule.key] != 0) {
            facing = rule.facing;
            step = rule.step;
        }
    }
    return step;
}

} // namespace zorv
