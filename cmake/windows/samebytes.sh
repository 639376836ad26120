#!/usr/bin/env bash
# Builds the Windows program, zip and installer a second time, from a fresh
# copy of this commit's sources in another folder, and checks that they are
# the same bytes as those of the first build:
#   cmake/windows/samebytes.sh [BUILD_FOLDER]
# BUILD_FOLDER (build-windows/ unless named) is a finished `./dotwren.sh
# windows`; the second build uses the Qt and giflib it was configured with,
# and the same build settings, but builds no tests.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
first="$(realpath "${1:-$here/build-windows}")"
cache="$first/CMakeCache.txt"
[ -f "$cache" ] || { echo "no build in $first: run ./dotwren.sh windows first" >&2; exit 1; }

SOURCE_DATE_EPOCH="$(git -C "$here" log -1 --format=%ct)"
export SOURCE_DATE_EPOCH

setting() {
    sed -n "s/^$1:[A-Z]*=//p" "$cache"
}
# The same Qt, giflib and maker texts as the first build.
settings=(-DCMAKE_BUILD_TYPE="$(setting CMAKE_BUILD_TYPE)" -DCMAKE_PREFIX_PATH="$(setting CMAKE_PREFIX_PATH)"
    -DQT_HOST_PATH="$(setting QT_HOST_PATH)" -DQT_HOST_PATH_CMAKE_DIR="$(setting QT_HOST_PATH_CMAKE_DIR)")
while IFS= read -r line; do
    settings+=("-D$line")
done < <(grep -E '^DOTWREN_[A-Z0-9_]+:STRING=' "$cache")

second="$(mktemp -d "${TMPDIR:-/tmp}/dotwren-samebytes.XXXXXX")"
cleanup() {
    WINEPREFIX="$second/build/wine" wineserver -k 2>/dev/null || true
    if [ "${status:-1}" -eq 0 ]; then
        rm -rf "$second"
    else
        echo "the second build is kept in $second/build" >&2
    fi
}
trap cleanup EXIT
mkdir "$second/source"
(cd "$here" && git ls-files -z | tar --null --ignore-failed-read -T - -cf -) | tar -xf - -C "$second/source"

cmake -S "$second/source" -B "$second/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$second/source/cmake/mingw-w64-x86_64.cmake" \
    -DBUILD_TESTING=OFF "${settings[@]}" >/dev/null
cmake --build "$second/build" --target package --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

version="$(sed -n 's/^project(Dotwren VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")"
name="dotwren-$version-windows-x86_64"
status=0
for file in dotwren.exe "$name.zip" "$name.msi"; do
    if [ ! -f "$first/$file" ] && [ ! -f "$second/build/$file" ]; then
        continue
    fi
    if cmp "$first/$file" "$second/build/$file"; then
        echo "same bytes: $file ($(stat -c %s "$first/$file") bytes)"
    else
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "two builds of $(git -C "$here" rev-parse --short HEAD) in two folders gave the same Windows files"
exit "$status"
