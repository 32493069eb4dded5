#include "common/common.hpp"
#include "web/page/page.hpp"

#include <array>
#include <cstdint>

namespace zorv {

namespace {
// The browser's key location of the right-hand modifier and of the keypad.
constexpr int rightSide = 2;
constexpr int keypad = 3;

struct KeyPair {
    int browser;
    int game;
};

// Browser key codes (the layout's key, as SDL reports it) beside the game's
// codes, which are SDL 1.2's. Keys the game never names still have to differ
// from each other only for the held-key array; any key press starts a game.
// clang-format off
constexpr KeyPair keyPairs[] = {
    {8, 8},             // Backspace
    {9, keyTab},
    {12, 12},           // Clear
    {13, keyReturn},
    {16, 304},          // Shift (left; right below)
    {17, 306},          // Control
    {18, 308},          // Alt
    {19, 19},           // Pause
    {20, 301},          // Caps Lock
    {27, keyEscape},
    {32, keySpace},
    {33, 280},          // Page Up
    {34, 281},          // Page Down
    {35, 279},          // End
    {36, 278},          // Home
    {37, keyLeft},
    {38, keyUp},
    {39, keyRight},
    {40, keyDown},
    {44, 316},          // Print
    {45, 277},          // Insert
    {46, 127},          // Delete
    {91, 311},          // left Super
    {92, 312},          // right Super
    {93, 319},          // Menu
    {106, 268},         // keypad *
    {107, 270},         // keypad +
    {109, 269},         // keypad -
    {110, 266},         // keypad .
    {111, 267},         // keypad /
    {144, 300},         // Num Lock
    {145, 302},         // Scroll Lock
    {186, ';'}, {187, '='}, {188, ','}, {189, '-'}, {190, '.'}, {191, '/'},
    {192, '`'}, {219, '['}, {220, '\\'}, {221, ']'}, {222, '\''},
};
// clang-format on

constexpr int browserKeyCount = 256;
constexpr int firstLetter = 65;
constexpr int lastLetter = 90;
constexpr int firstKeypadDigit = 96;
constexpr int firstGameKeypadDigit = 256;
constexpr int firstFunctionKey = 112;
constexpr int functionKeys = 15;
constexpr int firstGameFunctionKey = 282;

constexpr std::array<std::int16_t, browserKeyCount> makeKeyTable() {
    std::array<std::int16_t, browserKeyCount> table{};
    for (int digit = 0; digit < 10; ++digit) {
        table['0' + digit] = static_cast<std::int16_t>('0' + digit);
        table[firstKeypadDigit + digit] = static_cast<std::int16_t>(firstGameKeypadDigit + digit);
    }
    for (int letter = firstLetter; letter <= lastLetter; ++letter)
        table[letter] = static_cast<std::int16_t>(letter - 'A' + 'a');
    for (int f = 0; f < functionKeys; ++f)
        table[firstFunctionKey + f] = static_cast<std::int16_t>(firstGameFunctionKey + f);
    for (const KeyPair& pair : keyPairs) table[pair.browser] = static_cast<std::int16_t>(pair.game);
    return table;
}
constexpr std::array<std::int16_t, browserKeyCount> keyTable = makeKeyTable();
static_assert(keyTable[38] == keyUp && keyTable[77] == keyM && keyTable[65] == 'a');

// SDL 1.2 numbers the right-hand modifier one below the left-hand one, and
// gives the keypad's Enter a code of its own.
constexpr int keypadEnter = 271;
constexpr int leftShift = 304;
constexpr int leftControl = 306;
constexpr int leftAlt = 308;

int gameKeyOf(int browserKey, int location) {
    if (browserKey < 0 || browserKey >= browserKeyCount) return keyUnknown;
    const int key = keyTable[static_cast<std::size_t>(browserKey)];
    if (location == keypad && key == keyReturn) return keypadEnter;
    const bool modifier = key == leftShift || key == leftControl || key == leftAlt;
    if (location == rightSide && modifier) return key - 1;
    return key;
}

// How many fingers hold each key: the fingers are one hand, which lets go
// of a key when its last finger lifts.
std::array<std::uint8_t, keyCount> fingersOn{};

std::size_t slotOf(int key) { return static_cast<std::size_t>(key); }
} // namespace

void listenToKeys() {
    clearKeyEvents();
    listenToPageKeys();
}

int takeEvent() { return takeQueuedKeyPress(); }

} // namespace zorv

using namespace zorv;

void zorvKeyDown(int browserKey, int location) {
    // A key already down is the browser repeating it, which the game ignores.
    pressKeyWith(Hand::keyboard, gameKeyOf(browserKey, location));
}

void zorvKeyUp(int browserKey, int location) {
    releaseKeyWith(Hand::keyboard, gameKeyOf(browserKey, location));
}

void zorvReleaseKeys() { releaseKeysOf(Hand::keyboard); }

void zorvFingerDown(int browserKey) {
    const int key = gameKeyOf(browserKey, 0);
    std::uint8_t& fingers = fingersOn[slotOf(key)];
    if (fingers < UINT8_MAX) ++fingers;
    pressKeyWith(Hand::fingers, key);
}

void zorvFingerUp(int browserKey) {
    const int key = gameKeyOf(browserKey, 0);
    std::uint8_t& fingers = fingersOn[slotOf(key)];
    if (fingers == 0) return;
    if (--fingers == 0) releaseKeyWith(Hand::fingers, key);
}

void zorvLiftFingers() {
    fingersOn.fill(0);
    releaseKeysOf(Hand::fingers);
}
