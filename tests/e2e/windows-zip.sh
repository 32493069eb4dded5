#!/usr/bin/env bash
# What the Windows zip holds: the game, the DLLs it needs and nothing that
# it does not, its licence and SDL's, and the player's README. Windows
# itself tells a player of a DLL that is missing; here every DLL that a
# program in the zip imports must be in the zip or be one of Windows' own.
#
#     tests/e2e/windows-zip.sh ZIP
set -euo pipefail
zip=$(realpath "${1:?usage: windows-zip.sh ZIP}")
[ -f "$zip" ] || { echo "windows-zip: no $zip; build the Windows zip first" >&2; exit 1; }
objdump=x86_64-w64-mingw32-objdump
command -v "$objdump" >/dev/null ||
    { echo "windows-zip: $objdump is missing (scripts/setup.sh installs it)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && cmake -E tar xf "$zip")
cd "$work"
failed=0
fail() {
    echo "windows-zip: $*" >&2
    failed=1
}

# What every Windows from 7 on has in its system folder.
windows_own=" advapi32.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll "
windows_own+="setupapi.dll shell32.dll user32.dll version.dll winmm.dll "
lower() { tr '[:upper:]' '[:lower:]'; }

mapfile -t files < <(find . -type f | sed 's|^\./||' | sort)
for needed in phloxen-zorv.exe LICENSE.txt README.txt; do
    printf '%s\n' "${files[@]}" | grep -qx "$needed" || fail "no $needed in the zip"
done
printf '%s\n' "${files[@]}" | grep -qiE '(^|/)[^/]*sdl[^/]*(licen[cs]e|copying)[^/]*$|(licen[cs]e|copying)[^/]*sdl' ||
    fail "no licence of SDL's in the zip"

imported=" "
for program in "${files[@]}"; do
    case $(lower <<<"$program") in *.exe | *.dll) ;; *) continue ;; esac
    while read -r dll; do
        name=$(lower <<<"$dll")
        imported+="$name "
        case $windows_own in *" $name "*) continue ;; esac
        printf '%s\n' "${files[@]}" | lower | grep -qx "$name" ||
            fail "$program needs $dll, which is neither in the zip nor Windows' own"
    done < <("$objdump" -p "$program" | sed -n 's/^\s*DLL Name: //p')
done
for file in "${files[@]}"; do
    name=$(lower <<<"$file")
    case $name in
    *.dll) [[ $imported == *" $name "* ]] || fail "$file is in the zip, but nothing imports it" ;;
    *.exe) [ "$file" = phloxen-zorv.exe ] || fail "$file: a program other than the game" ;;
    esac
done
printf '%s\n' "${files[@]}" | sed 's/^/windows-zip: holds /'
bytes=$(stat -c %s "$zip")
echo "windows-zip: $bytes bytes (budget 2 MiB)"
[ "$bytes" -le $((2 * 1024 * 1024)) ] || fail "the zip is over 2 MiB"
exit $failed
