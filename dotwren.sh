#!/usr/bin/env bash
# Set-up for a Debian 12 machine: installs what is missing, builds, then starts
# Dotwren ("run") or runs the whole test suite headless ("test").
# Safe to repeat: nothing is reinstalled and the build is incremental.
# "package [FOLDER]" makes the Debian package in a folder of its own
# (build-deb/ unless named), from a fresh copy of the sources.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$here/build"

packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev libxcb-damage0-dev
    libgif-dev
    libbenchmark-dev
    fonts-noto-cjk fonts-ipafont-gothic
    qt6-translations-l10n
    xvfb xauth x11-utils openbox
    weston xwayland qt6-wayland
    python3 python3-pil
    desktop-file-utils appstream
    dpkg-dev file
    debhelper man-db
)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "dotwren: installing ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    # A package run cut short earlier (a power cut, a killed shell) leaves
    # packages half set up, and apt refuses everything until they are finished.
    if [ -n "$(dpkg --audit 2>/dev/null)" ]; then
        echo "dotwren: finishing an earlier package run that was cut short"
        $sudo dpkg --configure -a
    fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

configure() {
    local first=()
    [ -f "$build/build.ninja" ] || first=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
    # In CI every warning is an error. Given at every run, so a folder first
    # configured outside CI does not keep warnings lenient for CI, or the reverse.
    local werror=OFF
    [ -z "${CI:-}" ] || werror=ON
    cmake -S "$here" -B "$build" "${first[@]}" -DDOTWREN_WERROR="$werror"
}

# The package is built from a copy of the tracked files, so nothing of the
# developer's build folders (their install record above all) can be touched,
# and every file gets a new time: nothing packaged may depend on file times.
package() {
    local out="${1:-$here/build-deb}"
    mkdir -p "$out"
    out="$(cd "$out" && pwd)"
    local src="$out/source"
    rm -rf "$src"
    mkdir "$src"
    if git -C "$here" rev-parse --show-toplevel >/dev/null 2>&1; then
        (cd "$here" && git ls-files -z | tar --null --ignore-failed-read -T - -cf -) | tar -xmf - -C "$src"
        # The same commit gives the same package, whenever it is built.
        SOURCE_DATE_EPOCH="$(git -C "$here" log -1 --format=%ct)"
        export SOURCE_DATE_EPOCH
    else
        # Not a checkout: the changelog's date serves (dpkg-buildpackage's own choice).
        (cd "$here" && tar --exclude='./build*' -cf - .) | tar -xmf - -C "$src"
    fi
    (cd "$src" && dpkg-buildpackage -b -us -uc -j"$(nproc)")
    rm -rf "$src"
    echo "dotwren: the package is in $out:"
    ls "$out"/*.deb
}

case "${1:-}" in
run)
    install_missing
    configure
    # Only the program: the tests and benchmarks are built by "test".
    cmake --build "$build" --target dotwren
    # The pointer file is looked up relative to the working directory.
    cd "$here"
    exec "$build/dotwren"
    ;;
test)
    install_missing
    configure
    cmake --build "$build"
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
    ;;
package)
    install_missing
    package "${2:-}"
    ;;
*)
    echo "usage: $0 run|test|package [FOLDER]" >&2
    exit 2
    ;;
esac
