#!/usr/bin/env bash
# House rules that the compiler does not check: only the shell calls SDL (the
# shared values may name SDL's key codes), and every source file is formatted.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
outside_shell=$(find src -name '*.cpp' -o -name '*.hpp' | grep -v '^src/shell/' || true)
if calls=$(grep -nE '\bSDL_[A-Za-z0-9_]+[[:space:]]*\(' $outside_shell); then
    echo "SDL is called outside src/shell/:"
    echo "$calls"
    status=1
fi
if includes=$(grep -nE '#include[[:space:]]*[<"](SDL/)?SDL' $outside_shell | grep -vE '^src/common/[^:]*:[0-9]+:#include <SDL_keysym.h>'); then
    echo "SDL headers are included outside src/shell/ (src/common/ may include SDL_keysym.h):"
    echo "$includes"
    status=1
fi

mapfile -t sources < <(git ls-files -co --exclude-standard -- '*.cpp' '*.hpp')
if ! clang-format --dry-run --Werror "${sources[@]}" 2>/tmp/zorv-format.log; then
    echo "These files are not formatted by .clang-format (run clang-format -i on them):"
    grep -oE '^[^:]+\.(cpp|hpp)' /tmp/zorv-format.log | sort -u
    status=1
fi
exit $status
