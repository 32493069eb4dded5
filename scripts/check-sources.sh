#!/usr/bin/env bash
# House rules that the compiler does not check: only the two platform layers
# (src/shell/ on SDL, src/web/ on emscripten) name SDL, emscripten or an OS's
# own headers (POSIX's, Windows'), and every source file is formatted.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
platform_free=$(find src -name '*.cpp' -o -name '*.hpp' | grep -vE '^src/(shell|web)/' || true)
if calls=$(grep -nE '\b(SDL|emscripten)_[A-Za-z0-9_]+[[:space:]]*\(|\bEM_(JS|ASM)' $platform_free); then
    echo "SDL or emscripten is called outside src/shell/ and src/web/:"
    echo "$calls"
    status=1
fi
if includes=$(grep -nE '#include[[:space:]]*[<"]((SDL/)?SDL|emscripten)' $platform_free); then
    echo "SDL or emscripten headers are included outside src/shell/ and src/web/:"
    echo "$includes"
    status=1
fi
os_headers='windows|win(user|base|def|ver|nt|gdi|mm|sock2)|mmsystem|dsound|shellapi|io|direct|process|unistd|signal|csignal|pthread|dlfcn|fcntl|poll|termios|sys/[a-z_]+'
if includes=$(grep -nE "#include[[:space:]]*<($os_headers)(\.h)?>" $platform_free); then
    echo "An OS's own headers are included outside src/shell/ and src/web/:"
    echo "$includes"
    status=1
fi

mapfile -t sources < <(git ls-files -co --exclude-standard -- '*.cpp' '*.hpp')
if ! clang-format --dry-run --Werror "${sources[@]}" 2>/tmp/zorv-format.log; then
    echo "These files are not formatted by .clang-format (run clang-format -i on them):"
    grep -oE '^[^:]+\.(cpp|hpp)' /tmp/zorv-format.log | sort -u
    status=1
fi

# The JavaScript as JavaScript (eslint.config.mjs, .prettierrc.json); npm ci
# (scripts/setup.sh) brings both tools.
javascript='**/*.{js,mjs,cjs}'
if [ ! -x node_modules/.bin/eslint ] || [ ! -x node_modules/.bin/prettier ]; then
    echo "eslint and prettier are missing: run npm ci"
    status=1
else
    if ! node_modules/.bin/eslint --max-warnings=0 .; then
        echo "eslint finds the faults above in the JavaScript"
        status=1
    fi
    if ! node_modules/.bin/prettier --check --log-level=warn "$javascript"; then
        echo "These files are not formatted by prettier (run npx prettier --write on them)"
        status=1
    fi
fi
exit $status
