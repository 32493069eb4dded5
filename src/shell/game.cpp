#include "shell/shell.hpp"

namespace zorv {

int runGame(int, char**) { return 0; }

} // namespace zorv
