// The run kept in the tab: the core's kept run, written when the page is
// hidden, frozen or left, and taken back at the next load of the same tab
// (after the browser discarded it, a reload, an app started again in the
// same session). The bytes go to keep.js, which holds them in the tab's
// sessionStorage; nothing is sent anywhere.
#include "keep/keep.hpp"

#include "common/common.hpp"
#include "game/game.hpp"
#include "web/page/page.hpp"

#include <cstdint>

namespace zorv {

namespace {
KeptRun kept{};

// Bound to what keep.js reads: the stored text is the kept run in base64
// inside a little JSON, and the budget is 64 KB of it.
static_assert((keptBytes + 2) / 3 * 4 + 64 <= 64 * 1024);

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

void keepRunWhenLeaving() { keepInTabWhenLeaving(static_cast<int>(kept.size())); }

void forgetKeptRun() { forgetKeptInTab(); }

} // namespace zorv

using namespace zorv;

// The page is hidden, frozen or left: the run as it stands, with the sound
// where the synthesiser playing it has got to. Nothing once the game ended.
const std::uint8_t* zorvKeepRun() {
    if (gameState == Quit) return nullptr;
    settleSoundForKeeping();
    keepRun(kept);
    return kept.data();
}
