// The run kept in the tab: the core's kept run, written when the page is
// hidden, frozen or left, and taken back at the next load of the same tab
// (after the browser discarded it, a reload, an app started again in the
// same session). The bytes go to keep.js, which holds them in the tab's
// sessionStorage; nothing is sent anywhere.
#include "keep/keep.hpp"

#include "common/common.hpp"
#include "game/game.hpp"
#include "web/page/page.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace zorv {

namespace {
KeptRun kept{};

// The text the tab stores, {"run":"<the kept run in base64>"}, written here
// rather than by the page's script: a keep then costs the script one
// decoding of plain ASCII and the storage's own write.
constexpr std::string_view textStart = "{\"run\":\"";
constexpr std::string_view textEnd = "\"}";
constexpr std::size_t base64Length = (keptBytes + 2) / 3 * 4;
constexpr std::size_t textLength = textStart.size() + base64Length + textEnd.size();
static_assert(textLength <= 64 * 1024, "the kept run's budget in the tab");
std::array<char, textLength> text{};

constexpr std::string_view base64Digits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void writeBase64(const std::uint8_t* bytes, std::size_t length, char* out) {
    for (std::size_t i = 0; i < length; i += 3, out += 4) {
        const std::size_t left = length - i;
        const std::uint32_t group = std::uint32_t{bytes[i]} << 16 |
                                    (left > 1 ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                    (left > 2 ? bytes[i + 2] : 0);
        out[0] = base64Digits[group >> 18];
        out[1] = base64Digits[group >> 12 & 63];
        out[2] = left > 1 ? base64Digits[group >> 6 & 63] : '=';
        out[3] = left > 2 ? base64Digits[group & 63] : '=';
    }
}

void writeText() {
    char* out = text.data();
    textStart.copy(out, textStart.size());
    writeBase64(kept.data(), kept.size(), out + textStart.size());
    textEnd.copy(out + textStart.size() + base64Length, textEnd.size());
}

// The restored page holds no key: no finger, pad or key is on it yet. What
// the run held is let go of, as when the page loses the focus.
void letGoOfRestoredKeys() {
    for (int key = 0; key < keyCount; ++key) {
        if (!isKeyHeld(key)) continue;
        holdKey(key, false);
        queueKeyEvent({false, key});
    }
}
} // namespace

bool restoreKeptRun() {
    const int length = loadKeptFromTab(kept.data(), static_cast<int>(kept.size()));
    if (length < 0) return false;
    if (!restoreRun(kept.data(), static_cast<std::size_t>(length))) {
        forgetKeptInTab();
        return false;
    }
    letGoOfRestoredKeys();
    resumeSoundOfRun();
    return true;
}

void keepRunWhenLeaving() { keepInTabWhenLeaving(static_cast<int>(text.size())); }

void forgetKeptRun() { forgetKeptInTab(); }

} // namespace zorv

using namespace zorv;

// The page is hidden, frozen or left: the run as it stands, with the sound
// where the synthesiser playing it has got to, as the text to store.
// Nothing once the game ended.
const char* zorvKeepRun() {
    if (gameState == Quit) return nullptr;
    settleSoundForKeeping();
    keepRun(kept);
    writeText();
    return text.data();
}
