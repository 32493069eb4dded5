/*
 * Defines the state the world rules share; zeroed worlds are all bare ground.
 */
#include "world/world.hpp"

namespace zorv {

WorldSet worlds{};
std::int32_t playerMissing = 0;
std::int32_t cordsLinked = 0;
std::int32_t highScore = 0;

} // namespace zorv
