#!/usr/bin/env bash
# Unpacks the Windows zip into a folder of its own and starts dotwren.exe there
# as its user would, with a plain `wine dotwren.exe`, on the X server of
# ownxserver.sh:
#   ownxserver.sh windowszip_starts.sh ZIP PREFIX [SCREENSHOT.png]
# Passes once the main window is on the screen, and the read-me and Qt's build
# record are as its users need them. Nothing of the build is on the
# program's path, so a library, plugin or file that the zip lacks shows here.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
zip="$(realpath "$1")"
prefix="$(realpath -m "$2")"
screenshot="${3:+$(realpath -m "$3")}"

"$here/wineprefix.sh" "$prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all LC_ALL=C.UTF-8
unset WINEPATH

unpacked="$(mktemp -d)"
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$unpacked"
}
trap cleanup EXIT
(cd "$unpacked" && cmake -E tar xf "$zip")
folder="$(find "$unpacked" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
[ -f "$folder/dotwren.exe" ] || { echo "no dotwren.exe at the top of $zip" >&2; exit 1; }
# The read-me for its users, in UTF-8 with CRLF line ends as Notepad wants
# it, and how Qt was built, beside Qt's licence.
readme="$folder/お読みください.txt"
[ -f "$readme" ] || { echo "no お読みください.txt in $zip" >&2; exit 1; }
iconv -f UTF-8 -t UTF-8 "$readme" >/dev/null || { echo "お読みください.txt is not UTF-8" >&2; exit 1; }
if grep -q -v $'\r$' "$readme"; then
    echo "お読みください.txt has lines without CRLF" >&2
    exit 1
fi
for record in licenses/qt6-build.txt licenses/mingw-w64-x86_64.cmake licenses/LICENSE.LGPL-3.txt; do
    [ -s "$folder/$record" ] || { echo "no $record in $zip" >&2; exit 1; }
done

cd "$folder"
wine dotwren.exe </dev/null >"$unpacked/output.txt" 2>&1 &
program=$!
# Ended by wineserver -k below; the shell need not report that as a kill.
disown "$program"
tries=0
until xwininfo -root -tree 2>/dev/null | grep -q 'Dotwren'; do
    if ! kill -0 "$program" 2>/dev/null || [ "$tries" -ge 600 ]; then
        echo "dotwren.exe showed no window; it said:" >&2
        cat "$unpacked/output.txt" >&2
        exit 1
    fi
    tries=$((tries + 1))
    sleep 0.1
done
# Time to paint, for the picture.
sleep 2
if [ -n "$screenshot" ]; then
    if command -v import >/dev/null; then
        import -window root "$screenshot"
    else
        echo "no screenshot: ImageMagick's import is not installed" >&2
    fi
fi
echo "dotwren.exe from $(basename "$zip") shows its window"
