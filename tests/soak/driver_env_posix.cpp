/*
 * Sets variables through POSIX setenv, whose final 1 replaces existing values.
 */
#include "driver_platform.hpp"

#include <cstdlib>

namespace zorv::drive {

void setDriverEnvironment(const char* name, const char* value) { setenv(name, value, 1); }

} // namespace zorv::drive
