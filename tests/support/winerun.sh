#!/usr/bin/env bash
# Runs a program of the Windows build under Wine and returns its exit status:
#   winerun.sh PREFIX DLL_DIRS PROGRAM [ARGUMENTS...]
# PREFIX is a Wine prefix of the build's own, made on first use; DLL_DIRS
# the folders, separated by ":", that hold Qt's and the compiler's libraries.
#
# Wine hands a Windows program no QT_* variable, so each one goes over as
# WINEQT_*, which Wine renames back. A program runs without a display unless
# DOTWREN_WINE_DISPLAY=keep: the prefix's desktop belongs to the first display
# it meets, and the tests that want one use a prefix of their own (winex11.sh).
#
# Wine names files on Linux in the locale's encoding and takes the system's
# ANSI code page from the locale's language: C.UTF-8 gives UTF-8 names and
# code page 1252; DOTWREN_WINE_LOCALE=ja_JP.UTF-8 gives code page 932, with
# that locale made for this build when the machine lacks it.
set -euo pipefail

prefix="$1"
dll_dirs="$2"
shift 2

export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

if [ "${DOTWREN_WINE_DISPLAY:-}" != keep ]; then
    unset DISPLAY WAYLAND_DISPLAY
fi

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/wineprefix.sh" "$prefix"

locale="${DOTWREN_WINE_LOCALE:-C.UTF-8}"
if [ "$locale" != C.UTF-8 ]; then
    # Made for this build: the machine needs only Debian's locale sources.
    (
        flock 9
        if [ ! -d "$prefix.locales/$locale" ]; then
            mkdir -p "$prefix.locales"
            localedef -c -i "${locale%%.*}" -f UTF-8 "$prefix.locales/$locale" || [ -d "$prefix.locales/$locale" ]
        fi
    ) 9>"$prefix.locales.lock"
    export LOCPATH="$prefix.locales"
fi
export LC_ALL="$locale"

windows_path=""
IFS=: read -r -a dirs <<<"$dll_dirs"
for dir in "${dirs[@]}"; do
    windows_path+="Z:${dir//\//\\};"
done
export WINEPATH="${windows_path}${WINEPATH:-}"

export QT_ASSUME_STDERR_HAS_CONSOLE=1
export QT_QPA_FONTDIR="${QT_QPA_FONTDIR:-C:\\windows\\Fonts}"
while IFS= read -r name; do
    case "$name" in
    QT_*) export "WINE$name=${!name}" ;;
    esac
done < <(compgen -e)

# The first program of a Wine session starts the session's own processes,
# which keep its output open until the session ends, long after it has
# finished; ctest would wait for them. So the program writes to a file, which
# is shown as it grows, until the program alone has ended.
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
wine "$@" >"$log" 2>&1 </dev/null &
program=$!
tail -s 0.1 -n +1 -f --pid="$program" "$log"
status=0
wait "$program" || status=$?
exit "$status"
