// Keys held on the page by more than one hand at once: the keyboard and the
// pads can each hold the same game key, and the game sees one key. It goes
// down with the first hand that takes it and up with the last that lets go,
// so that a pad's Tab does not end when the keyboard's Tab is released, and
// no key stays held once every hand is off it.
#include "common/common.hpp"
#include "game/game.hpp"
#include "web/page/page.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace zorv {

namespace {
// For each key, one bit for each hand that holds it.
std::array<std::uint8_t, keyCount> holders{};

std::uint8_t bitOf(Hand hand) { return static_cast<std::uint8_t>(hand); }

bool isGameKey(int key) { return key >= 0 && key < keyCount; }
} // namespace

bool isKeyHeldBy(Hand hand, int key) {
    return isGameKey(key) && (holders[static_cast<std::size_t>(key)] & bitOf(hand)) != 0;
}

void pressKeyWith(Hand hand, int key) {
    if (!isGameKey(key) || isKeyHeldBy(hand, key)) return;
    std::uint8_t& holding = holders[static_cast<std::size_t>(key)];
    const bool alreadyDown = holding != 0;
    holding = static_cast<std::uint8_t>(holding | bitOf(hand));
    if (alreadyDown) return;
    holdKey(key, true);
    queueKeyEvent({true, key});
}

void releaseKeyWith(Hand hand, int key) {
    if (!isKeyHeldBy(hand, key)) return;
    std::uint8_t& holding = holders[static_cast<std::size_t>(key)];
    holding = static_cast<std::uint8_t>(holding & ~bitOf(hand));
    if (holding != 0) return;
    holdKey(key, false);
    queueKeyEvent({false, key});
}

void releaseKeysOf(Hand hand) {
    for (int key = 0; key < keyCount; ++key) releaseKeyWith(hand, key);
}

} // namespace zorv
