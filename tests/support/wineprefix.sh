#!/usr/bin/env bash
# Makes the Wine prefix PREFIX once, for the Windows build's tests and its zip
# check: wineprefix.sh PREFIX. Safe to call from tests started side by side;
# the first makes it, the others wait. A prefix left half made is made again.
set -euo pipefail

prefix="$1"
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
[ -e "$prefix/.dotwren-ready" ] && exit 0

rm -rf "$prefix"
# Without Mono and Gecko, which would ask to be fetched; without a display,
# which the prefix would otherwise keep to.
env -u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    wineboot -i >/dev/null 2>&1
WINEPREFIX="$prefix" wineserver -w

fonts="$prefix/drive_c/windows/Fonts"
# Debian's Wine finds Tahoma and Marlett only here.
cp /usr/share/wine/fonts/*.ttf "$fonts/"
# The offscreen platform reads fonts from one folder alone (QT_QPA_FONTDIR):
# this one, with the Japanese faces the windows choose and a Latin face beside
# Wine's. (Not the large CJK collections, which take many seconds to read at
# every start.)
for pattern in IPAPGothic IPAGothic "DejaVu Sans:style=Book" "DejaVu Sans:style=Bold"; do
    fc-list -f '%{file}\n' ":family=$pattern" 2>/dev/null | while read -r file; do
        if [ -f "$file" ]; then cp "$file" "$fonts/"; fi
    done
done
touch "$prefix/.dotwren-ready"
