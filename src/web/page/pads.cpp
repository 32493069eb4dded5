// Gamepads, read through the browser's Gamepad API once an animation frame.
// Each control stands for a key and goes through the keys' own path: a
// control going down is one key press, held it is the key held. All the
// connected pads together are one hand, so two controls of one key (A and
// X, or the same button on two pads) hold it until the last lets go, and a
// pad that disconnects lets go of what it held by no longer being read.
#include "common/common.hpp"
#include "web/page/page.hpp"

#include <cstdint>

namespace zorv {

namespace {
// The controls as the page reads them, one bit each: the buttons by their
// index, then the left stick's four directions.
constexpr int standardButtons = 16;
constexpr int otherButtons = 4;
constexpr int stickLeft = standardButtons;
constexpr int stickRight = stickLeft + 1;
constexpr int stickUp = stickLeft + 2;
constexpr int stickDown = stickLeft + 3;

// Start stands for a key the game gives no meaning, as "any other key" does
// on the keyboard: SDL's Pause.
constexpr int startKey = 19;

struct PadControl {
    int control;
    int key;
};

// A pad with the browser's standard mapping has every row; any other pad
// has only its first buttons, and the stick.
// clang-format off
constexpr PadControl padControls[] = {
    {0, keyTab},            // A (bottom)
    {1, keyEscape},         // B (right)
    {2, keyTab},            // X (left)
    {3, keyM},              // Y (top)
    {9, startKey},          // Start
    {12, keyUp},            // d-pad
    {13, keyDown},
    {14, keyLeft},
    {15, keyRight},
    {stickLeft, keyLeft},   // left stick, axis 0
    {stickRight, keyRight},
    {stickUp, keyUp},       // axis 1, negative up
    {stickDown, keyDown},
};
// clang-format on
static_assert(stickDown < 31, "every control has a bit of a positive int");

bool padsInUse = false;
// Controls held when the page lost the focus, ignored until let go.
std::uint32_t ignoredControls = 0;

bool isControlHeld(std::uint32_t controls, int control) {
    return ((controls >> control) & 1u) != 0;
}

bool isKeyWanted(std::uint32_t controls, int key) {
    for (const PadControl& row : padControls)
        if (row.key == key && isControlHeld(controls, row.control)) return true;
    return false;
}

void holdKeysOf(std::uint32_t controls) {
    for (const PadControl& row : padControls) {
        if (isKeyWanted(controls, row.key))
            pressKeyWith(Hand::pads, row.key);
        else
            releaseKeyWith(Hand::pads, row.key);
    }
}

void letGoOfPads() {
    releaseKeysOf(Hand::pads);
    ignoredControls = 0;
    padsInUse = false;
}
} // namespace

void listenToPads() { listenToPadEvents(); }

void readPads() {
    if (!padsInUse) return;
    const int read = readPadControls(standardButtons, otherButtons, stickLeft);
    if (read < 0) {
        letGoOfPads();
        return;
    }
    const auto controls = static_cast<std::uint32_t>(read);
    ignoredControls &= controls;
    holdKeysOf(controls & ~ignoredControls);
}

} // namespace zorv

using namespace zorv;

void zorvPadsChanged() { padsInUse = true; }

void zorvPadsLetGo() {
    if (!padsInUse) return;
    releaseKeysOf(Hand::pads);
    ignoredControls = ~0u;
}
