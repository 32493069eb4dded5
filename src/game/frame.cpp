#include "common/common.hpp"
#include "game/game.hpp"
#include "render/render.hpp"
#include "world/world.hpp"

#include <cmath>

namespace zorv {

namespace {
// The title screen takes its input once per frame, so a key press there is
// handled after the old world has been drawn and before the page goes on top.
void drawTitlePass() {
    drawWorldView();
    handleInput();
    if ((tickCount & 3) == 0) simulateStep();
    drawTitlePage();
    driftTitleCamera();
}

void drawPlay() {
    drawWorldView();
    if (playerMissing != 0) drawDeathNotice();
}
} // namespace

void driftTitleCamera() {
    cameraTargetX = static_cast<std::int32_t>(std::sin(tickCount * 0.01) * 1024.0);
    cameraTargetY = static_cast<std::int32_t>(std::cos(tickCount * 0.011) * 1024.0);
}

void drawFrame() {
    if (gameState == Title) {
        drawTitlePass();
    } else if (currentWorld > 2) {
        drawSwitchStatic();
    } else {
        drawPlay();
    }
}

} // namespace zorv
