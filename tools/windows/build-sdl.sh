#!/usr/bin/env bash
# Builds SDL for Windows from Debian 12's own source package, once per build
# folder: downloads it with apt-get through a sources list of its own (the
# machine's apt configuration is left as it is), checks the .dsc against the
# pinned checksum before dpkg-source unpacks it (dpkg-source then checks the
# tarballs against the .dsc), builds it with the cross compiler and installs
# it into PREFIX.
#
#     build-sdl.sh WORK PREFIX
set -euo pipefail

package=libsdl1.2
version=1.2.15+dfsg2-8
dsc=${package}_${version}.dsc
dsc_sha256=ff6cf187235703226f91af9d636255c5d7141bf1a693aa37293ceeb11430cc33
host=x86_64-w64-mingw32

work=$1
prefix=$2
# A change of this script builds SDL anew.
stamp=$prefix/.built-$version-$(sha256sum "$0" | cut -c1-16)
[ -f "$stamp" ] && exit 0

mkdir -p "$work"
work=$(cd "$work" && pwd)
apt=$work/apt
mkdir -p "$apt/sources" "$apt/lists/partial" "$apt/cache/archives/partial"
cat >"$apt/sources/debian-src.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
options=(-o Dir::Etc::sourcelist=/dev/null -o "Dir::Etc::sourceparts=$apt/sources"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -qq)
[ "$(id -u)" -ne 0 ] || options+=(-o APT::Sandbox::User=root)

download=$work/download
if [ ! -f "$download/$dsc" ] || ! echo "$dsc_sha256  $download/$dsc" | sha256sum -c --status; then
    echo "sdl: downloading $package $version"
    rm -rf "$download"
    mkdir -p "$download"
    apt-get "${options[@]}" update
    (cd "$download" && apt-get "${options[@]}" source --download-only "$package=$version")
fi
if ! echo "$dsc_sha256  $download/$dsc" | sha256sum -c --status; then
    echo "sdl: $dsc does not have the pinned sha256 $dsc_sha256"
    exit 1
fi

source=$work/source
rm -rf "$source"
dpkg-source -x "$download/$dsc" "$source" >"$work/unpack.log" 2>&1 || { cat "$work/unpack.log"; exit 1; }

# Only what the game uses, besides the dummy drivers that its headless tests
# run on: no CD-ROM or joystick subsystem. No stdout.txt and stderr.txt
# beside the game (the game keeps no files). No debugging information or
# symbols, whose paths would differ from one build folder to the next, and
# no time stamp (stripped by the linker: binutils' strip would write one).
build=$work/build
rm -rf "$build"
mkdir -p "$build"
(
    cd "$build"
    "$source/configure" --host=$host --prefix="$prefix" \
        --enable-shared --disable-static --disable-stdio-redirect \
        --disable-cdrom --disable-joystick --disable-nasm \
        CC=$host-gcc-posix RC=$host-windres \
        CFLAGS="-O2 -ffile-prefix-map=$source=." \
        LDFLAGS="-Wl,--strip-all -Wl,--no-insert-timestamp" >configure.log 2>&1 ||
        { tail -30 configure.log; exit 1; }
    make -j"${CMAKE_BUILD_PARALLEL_LEVEL:-6}" >make.log 2>&1 || { tail -30 make.log; exit 1; }
    rm -rf "$prefix"
    make install >install.log 2>&1 || { tail -30 install.log; exit 1; }
)
cp "$source/COPYING" "$prefix/COPYING"
touch "$stamp"
echo "sdl: built $package $version into $prefix"
