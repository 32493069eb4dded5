/*
 * Keeps key events in a fixed ring and held keys in a separate table, so taking an event never
 * changes what counts as held.
 */
#include "common/common.hpp"
#include "game/game.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace zorv {

namespace {
constexpr auto queueLength = static_cast<std::size_t>(keyQueueLength);
std::array<KeyEvent, queueLength> queue{};
std::size_t queueHead = 0;
std::size_t queued = 0;
std::array<std::uint8_t, keyCount> held{};
} // namespace

bool queueKeyEvent(KeyEvent event) {
    if (queued == queueLength) return false;
    // With the head at 126 and three waiting, the new event wraps round to slot 1.
    queue[(queueHead + queued) % queueLength] = event;
    ++queued;
    return true;
}

int takeQueuedKeyPress() {
    keyState = held.data();
    if (queued == 0) return noKeyPress;
    const KeyEvent event = queue[queueHead];
    queueHead = (queueHead + 1) % queueLength;
    --queued;
    return event.pressed ? event.key : noKeyPress;
}

void holdKey(int key, bool down) {
    if (key >= 0 && key < keyCount) held[static_cast<std::size_t>(key)] = down ? 1 : 0;
}

bool isKeyHeld(int key) {
    return key >= 0 && key < keyCount && held[static_cast<std::size_t>(key)];
}

int queuedKeyEvents() { return static_cast<int>(queued); }

KeyEvent queuedKeyEvent(int n) {
    // Nothing checks n: at or past queuedKeyEvents() it yields a leftover slot, not a waiting
    // event.
    return queue[(queueHead + static_cast<std::size_t>(n)) % queueLength];
}

void clearKeyEvents() {
    // The head can stay where it is, since slots are counted from it.
    queued = 0;
    held.fill(0);
    keyState = held.data();
}

} // namespace zorv
