#!/usr/bin/env bash
# Set-up for a Debian 12 machine: installs what is missing, builds, then starts
# Dotwren ("run"), runs the whole test suite headless ("test"), or cross-builds
# the Windows zip and runs its tests under Wine ("windows").
# Safe to repeat: nothing is reinstalled and the build is incremental.
# "package [FOLDER]" makes the Debian package in a folder of its own
# (build-deb/ unless named), from a fresh copy of the sources; "setup" only
# installs what is missing.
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
    python3-pyatspi at-spi2-core dbus
    dpkg-dev file
    acl attr
    # What debian/control's Build-Depends name that the lines above do not:
    # dpkg-checkbuilddeps wants build-essential itself, not only a compiler.
    build-essential debhelper man-db
)

# What the Windows build needs beyond that: the cross compiler, Wine and its
# fonts, what building Qt from Debian's source takes, the locale sources and
# font tools its tests use, and what makes the installer.
windows_packages=(
    g++-mingw-w64-x86-64-posix
    wine wine64 fonts-wine
    dpkg-dev perl
    locales fontconfig
    wixl msitools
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

# --- Windows -------------------------------------------------------------
# Qt for Windows is built once from Debian's own source of the Qt that this
# machine has, into a cache outside the checkout, one folder per version. The
# record of how it was built is written last, so a build that was stopped is
# made again; a different record (another Debian version, other switches)
# makes it again too.
cache="${XDG_CACHE_HOME:-$HOME/.cache}/dotwren"

qt_switches=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
    -DFEATURE_printsupport=OFF -DFEATURE_vulkan=OFF
    # FEATURE_opengl=OFF alone leaves dynamic GL on, which the windows plugin cannot build.
    -DFEATURE_opengl=OFF -DINPUT_opengl=no
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF -DFEATURE_system_freetype=OFF
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
    # Without Direct2D, 6.4 compiles the DirectWrite font database only with this off.
    -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF
    # Debian's source has no wintab headers.
    -DFEATURE_tabletevent=OFF
    -DFEATURE_zstd=OFF -DFEATURE_pkg_config=OFF -DFEATURE_androiddeployqt=OFF -DFEATURE_style_windowsvista=OFF
)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Debian's sources for the suite this machine runs, when apt knows none of
# the source package PACKAGE at VERSION.
ensure_source_entry() {
    local package="$1" version="$2"
    apt-cache showsrc "$package" 2>/dev/null | grep -qxF "Version: $version" && return 0
    local suite
    suite="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    echo "dotwren: adding Debian's source packages ($suite) to apt's sources"
    as_root tee /etc/apt/sources.list.d/dotwren-deb-src.sources >/dev/null <<SOURCES
# Added by Dotwren's set-up: Qt and giflib for Windows are built from Debian's own sources.
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $suite-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    as_root apt-get -o DPkg::Lock::Timeout=900 update -qq
}

# Debian's own Qt supplies the build tools (moc, rcc, uic) of both builds.
set_qt_host() {
    qt_host=(-DQT_HOST_PATH=/usr "-DQT_HOST_PATH_CMAKE_DIR=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake")
}

build_windows_qt() {
    local version upstream
    version="$(dpkg-query -W -f='${Version}' qt6-base-dev)"
    upstream="${version%%+*}"
    qt_prefix="$cache/qt-$upstream-mingw-x86_64"
    local record
    record="Debian source package: qt6-base $version
Compiler: $(x86_64-w64-mingw32-g++-posix --version | head -n 1)
Built with: cmake ${qt_switches[*]}"
    if [ -f "$qt_prefix/dotwren-qt-build.txt" ] && [ "$(cat "$qt_prefix/dotwren-qt-build.txt")" = "$record" ]; then
        return 0
    fi

    ensure_source_entry qt6-base "$version"
    local sources="$cache/src/qt6-base-$version"
    if [ ! -f "$sources/.dotwren-unpacked" ]; then
        rm -rf "$sources" "$cache/src/download"
        mkdir -p "$cache/src/download"
        (cd "$cache/src/download" && apt-get source -qq --only-source "qt6-base=$version")
        mv "$cache/src/download/qt6-base-$upstream"* "$sources"
        rm -rf "$cache/src/download"
        touch "$sources/.dotwren-unpacked"
    fi

    local build="$cache/build/qt-$upstream-mingw-x86_64"
    echo "dotwren: building Qt $upstream for Windows in $build (once; several minutes)"
    rm -rf "$build" "$qt_prefix"
    local started=$SECONDS
    mkdir -p "$cache/build"
    if ! cmake -S "$sources" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_INSTALL_PREFIX="$qt_prefix" "${qt_host[@]}" "${qt_switches[@]}" >"$cache/build/qt-configure.log" 2>&1; then
        tail -n 40 "$cache/build/qt-configure.log" >&2
        echo "dotwren: configuring Qt failed; the whole log is $cache/build/qt-configure.log" >&2
        exit 1
    fi
    # Qt's own warnings run to thousands of lines: kept in the log.
    if ! cmake --build "$build" --parallel "$(jobs)" >"$cache/build/qt-build.log" 2>&1; then
        grep -B 2 -A 12 -m 5 -e 'error:' -e 'FAILED' "$cache/build/qt-build.log" >&2 || tail -n 40 "$cache/build/qt-build.log" >&2
        echo "dotwren: building Qt failed; the whole log is $cache/build/qt-build.log" >&2
        exit 1
    fi
    cmake --install "$build" --strip >/dev/null
    cp "$sources/debian/copyright" "$qt_prefix/dotwren-qt-copyright"
    printf '%s\n' "$record" >"$qt_prefix/dotwren-qt-build.txt"
    rm -rf "$build"
    echo "dotwren: Qt for Windows is in $qt_prefix ($((SECONDS - started)) s)"
}

# giflib, which the loader decodes GIF with, from Debian's source of the very
# version this machine has, into the same cache: a static library and its
# header. Its Makefile builds Linux's shared library, so its library sources
# are compiled here, as that Makefile lists them.
giflib_sources=(dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c gif_hash.c openbsd-reallocarray.c quantize.c)
giflib_flags=(-std=gnu99 -O2 -Wall -Wno-format-truncation)

build_windows_giflib() {
    local version upstream
    version="$(dpkg-query -W -f='${Version}' libgif-dev)"
    upstream="${version%%-*}"
    gif_prefix="$cache/giflib-$upstream-mingw-x86_64"
    local record
    record="Debian source package: giflib $version
Compiler: $(x86_64-w64-mingw32-gcc-posix --version | head -n 1)
Built with: x86_64-w64-mingw32-gcc-posix ${giflib_flags[*]} ${giflib_sources[*]}"
    if [ -f "$gif_prefix/dotwren-giflib-build.txt" ] && [ "$(cat "$gif_prefix/dotwren-giflib-build.txt")" = "$record" ]; then
        return 0
    fi

    ensure_source_entry giflib "$version"
    local sources="$cache/src/giflib-$version"
    if [ ! -f "$sources/.dotwren-unpacked" ]; then
        rm -rf "$sources" "$cache/src/download"
        mkdir -p "$cache/src/download"
        (cd "$cache/src/download" && apt-get source -qq --only-source "giflib=$version")
        mv "$cache/src/download/giflib-$upstream" "$sources"
        rm -rf "$cache/src/download"
        touch "$sources/.dotwren-unpacked"
    fi

    echo "dotwren: building giflib $upstream for Windows"
    rm -rf "$gif_prefix"
    local objects="$cache/build/giflib-$upstream-mingw-x86_64"
    rm -rf "$objects"
    mkdir -p "$objects" "$gif_prefix/include" "$gif_prefix/lib"
    local source
    for source in "${giflib_sources[@]}"; do
        x86_64-w64-mingw32-gcc-posix "${giflib_flags[@]}" -c "$sources/$source" -o "$objects/${source%.c}.o"
    done
    x86_64-w64-mingw32-ar rcs "$gif_prefix/lib/libgif.a" "$objects"/*.o
    cp "$sources/gif_lib.h" "$gif_prefix/include/"
    cp "$sources/debian/copyright" "$gif_prefix/dotwren-giflib-copyright"
    printf '%s\n' "$record" >"$gif_prefix/dotwren-giflib-build.txt"
    rm -rf "$objects"
}

# How many jobs the Windows build and its tests run at once: a shared machine
# sets CMAKE_BUILD_PARALLEL_LEVEL, which cmake --build would take on its own.
jobs() {
    echo "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
}

windows() {
    packages+=("${windows_packages[@]}")
    install_missing
    set_qt_host
    build_windows_qt
    build_windows_giflib
    local build_windows="$here/build-windows"
    local werror=OFF
    [ -z "${CI:-}" ] || werror=ON
    # A build folder set up with another Qt or giflib keeps finding that one:
    # start afresh.
    if [ -f "$build_windows/CMakeCache.txt" ] && {
        ! grep -qxF "Qt6_DIR:PATH=$qt_prefix/lib/cmake/Qt6" "$build_windows/CMakeCache.txt" ||
            ! grep -qxF "GIF_LIBRARY:FILEPATH=$gif_prefix/lib/libgif.a" "$build_windows/CMakeCache.txt"
    }; then
        rm -rf "$build_windows/CMakeCache.txt" "$build_windows/CMakeFiles"
    fi
    # Two builds of one commit give the same bytes: the zip's members and the
    # installer carry this time (cmake/windows/samebytes.sh).
    if [ -z "${SOURCE_DATE_EPOCH:-}" ] && git -C "$here" rev-parse --show-toplevel >/dev/null 2>&1; then
        SOURCE_DATE_EPOCH="$(git -C "$here" log -1 --format=%ct)"
        export SOURCE_DATE_EPOCH
    fi
    local first=()
    [ -f "$build_windows/CMakeCache.txt" ] || first=(-G Ninja -DCMAKE_BUILD_TYPE=Release)
    cmake -S "$here" -B "$build_windows" "${first[@]}" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_PREFIX_PATH="$qt_prefix;$gif_prefix" "${qt_host[@]}" -DDOTWREN_WERROR="$werror"
    cmake --build "$build_windows" --parallel "$(jobs)"
    ctest --test-dir "$build_windows" --output-on-failure -j "$(jobs)"
    cmake --build "$build_windows" --target package
    # In the prefix of the tests that want a display, which are done by now.
    "$here/tests/support/ownxserver.sh" "$here/tests/support/windowszip_starts.sh" \
        "$build_windows/dotwren-$(project_version)-windows-x86_64.zip" "$build_windows/wine-x11"
    # The installer under Wine, in a prefix of its own made afresh: installed
    # over an older version, started from its shortcut, removed.
    "$here/tests/support/ownxserver.sh" "$here/tests/support/windowsmsi_check.sh" \
        "$build_windows/dotwren-$(project_version)-windows-x86_64.msi" \
        "$build_windows/dotwren-$(project_version)-windows-x86_64.zip" "$build_windows/wine-msi"
}

# The version, from the one place that holds it.
project_version() {
    sed -n 's/^project(Dotwren VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt"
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
setup)
    # Only what the others install first; CI's own steps build on it.
    install_missing
    ;;
windows)
    windows
    ;;
*)
    echo "usage: $0 run|test|windows|package [FOLDER]|setup" >&2
    exit 2
    ;;
esac
