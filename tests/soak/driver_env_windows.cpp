#include "driver_platform.hpp"

#include <cstdlib>

namespace zorv::drive {

// The C runtime's copy of the environment, which SDL reads.
void setDriverEnvironment(const char* name, const char* value) { _putenv_s(name, value); }

} // namespace zorv::drive
