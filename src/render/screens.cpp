#include "common/common.hpp"
#include "render/render.hpp"
#include "world/world.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace zorv {

constexpr std::array<const char*, 3> worldNames = {"RED@WORLD", "GREEN@WORLD", "BLUE@WORLD"};

std::uint32_t staticSeed = 0;

namespace {
constexpr std::uint32_t white = 0xFFFFFF;
constexpr std::uint32_t hudColour = 0xFFFFCC;
constexpr int textScale = 2;
constexpr int titleScale = 6;
constexpr int scoreScale = 8;
constexpr int hudHeight = 32;
constexpr const char* gameName = "PHLOXEN@ZORV";

// Each page stands this many ticks; the title shows alone for its last few.
constexpr std::uint32_t pageTicks = 150;
constexpr std::uint32_t pageTextTicks = 140;
// Keeps the static from repeating between neighbouring frames.
constexpr std::uint32_t staticStep = 1215747;
constexpr std::uint32_t staticSpread = 13;

// The two credit lines must fill the places on the page laid out for them.
constexpr const char* authorCredit = "HOME@MADE";
constexpr const char* occasionCredit = "A@RAINY@WEEKEND@OF@YEAR@1";
static_assert(std::string_view(authorCredit).size() == 9);
static_assert(std::string_view(occasionCredit).size() == 25);

// Eight pixels at a time, the spread of each lane carried forward by adding
// rather than multiplied afresh: the static covers the whole frame every frame
// the switch key is held.
using StaticLanes = std::uint32_t __attribute__((vector_size(32)));
constexpr int staticLaneCount = 8;
static_assert(screenPixels % staticLaneCount == 0);

ZORV_VECTOR_LOOP(fillStatic, (std::uint32_t * pixels, std::uint32_t seed), (pixels, seed)) {
    StaticLanes spread;
    for (int k = 0; k < staticLaneCount; ++k)
        spread[k] = staticSpread * static_cast<std::uint32_t>(k);
    const StaticLanes step = StaticLanes{} + staticSpread * staticLaneCount;
    const StaticLanes seeds = StaticLanes{} + seed;
    for (int i = 0; i < screenPixels; i += staticLaneCount) {
        const StaticLanes values = spread ^ seeds;
        std::memcpy(pixels + i, &values, sizeof values);
        spread += step;
    }
}

constexpr int at(int x, int y) { return y * screenWidth + x; }

void line(int x, int y, const char* text) { drawShadowText(at(x, y), text, textScale, white); }

void drawCreditsPage() {
    line(224, 250, authorCredit);
    line(112, 280, occasionCredit);
}

void drawStoryPage() {
    line(48, 250, "INTERDIMENSIONAL@BRIDGE@IS@BROKEN:");
    line(32, 270, "THE@THREE@WORLDS@ARE@DRIFTING@APART");
}

// Cords as they look when only two worlds agree: the page shows what to fix.
void drawExampleCords() {
    constexpr std::array<int, 4> columns = {256, 208, 304, 352};
    for (int x : columns) drawTile(x, 265, Cord, 2);
}

void drawGoalPage() {
    line(112, 230, "TO@RECONNECT@THE@WORLDS");
    line(144, 250, "BRING@PHLOXEN@CORDS");
    drawExampleCords();
    line(48, 310, "TO@THE@SAME@POSITION@IN@EACH@WORLD");
}

void drawWarningPage() {
    line(208, 240, "BUT@BEWARE:");
    line(16, 260, "DIFFERENCES@BETWEEN@CONNECTING@WORLDS");
    line(96, 280, "MAY@CAUSE@FATAL@EXPLOSIONS");
}

void drawControlsPage() {
    line(48, 240, ">@ARROW@KEYS@TO@MOVE@AROUND");
    line(48, 260, ">@TAB@KEY@TO@SWITCH@WORLD");
    line(48, 280, ">@ENTER@TO@TOGGLE@FULLSCREEN");
    line(48, 300, ">@M@TO@TOGGLE@MUSIC");
    line(48, 320, ">@ESC@TO@QUIT");
}

void drawHighScorePage() {
    line(96, 220, "HIGH@SCORE@SINCE@STARTUP");
    char digits[16];
    std::snprintf(digits, sizeof digits, "%06d", static_cast<int>(highScore));
    drawShadowText(at(96, 260), digits, scoreScale, white);
}

constexpr std::array<void (*)(), 6> titlePages = {drawCreditsPage,  drawStoryPage,
                                                  drawGoalPage,     drawWarningPage,
                                                  drawControlsPage, drawHighScorePage};
} // namespace

void drawTitlePage() {
    drawShadowText(at(28, 48), gameName, titleScale, white);
    const std::uint32_t ticks = static_cast<std::uint32_t>(tickCount);
    if (ticks % pageTicks >= pageTextTicks) return;
    titlePages[ticks / pageTicks % titlePages.size()]();
}

void drawHud() {
    if (gameState == GameState::Title) return;
    fillRect(0, 0, screenWidth, hudHeight, 0);
    char score[32];
    std::snprintf(score, sizeof score, "%d@CORDS@CONNECTED", static_cast<int>(cordsLinked));
    drawGlyphs(at(6, 7), score, textScale, hudColour);
    drawGlyphs(at(445, 7), gameName, textScale, hudColour);
}

void drawDeathNotice() {
    line(100, 200, "YOU@ARE@DEAD@IN@THIS@WORLD");
    line(120, 300, "PRESS@ESC@TO@END@GAME");
}

void drawSwitchStatic() {
    const std::uint32_t seed = staticSeed;
    fillStatic(framePixels, seed);
    staticSeed = seed + staticStep;
    drawShadowText(at(70, 230), worldNames[static_cast<std::size_t>(shownWorld())], titleScale,
                   white);
}

} // namespace zorv
