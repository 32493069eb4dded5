/*
 * Defines the shared globals once, with their start-up state: title screen, world 0, music on,
 * camera at the origin.
 */
#include "common/common.hpp"

namespace zorv {

std::int32_t gameState = Title;
std::atomic<std::int32_t> currentWorld{0};
std::atomic<std::int32_t> musicOn{1};
std::int32_t facing = 0;
std::int32_t tickCount = 0;
std::int32_t cameraX = 0;
std::int32_t cameraY = 0;
std::int32_t cameraTargetX = 0;
std::int32_t cameraTargetY = 0;

} // namespace zorv
