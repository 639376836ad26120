#!/usr/bin/env bash
# Installs the Windows installer under Wine as a user would, over an older
# version of itself, starts the program from its Start-menu shortcut, and
# takes it away again, in a Wine prefix made afresh, on the X server of
# ownxserver.sh:
#   ownxserver.sh windowsmsi_check.sh MSI ZIP PREFIX
# Passes when the install holds every file of ZIP, unchanged, under
# %LOCALAPPDATA%\Programs\Dotwren, with its shortcut and its entry in the
# installed programs; the upgrade leaves one version; the program shows its
# window from the shortcut, whose working folder is the program's; and the
# removal leaves the user's folders as they were, pictures and all.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
msi="$(realpath "$1")"
zip="$(realpath "$2")"
prefix="$(realpath -m "$3")"

work="$(mktemp -d)"
cleanup() {
    WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# Wine links the profile's Pictures, Documents and the like to the home
# folder: a home of this run's own, before the prefix is made.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
# The host's caches (fonts, the X server's GL) lie outside it.
export XDG_CACHE_HOME="$work/cache"
mkdir -p "$HOME"

rm -rf "$prefix" "$prefix.lock"
"$here/wineprefix.sh" "$prefix"
# No menu entries or file types of the host's desktop from the shortcut.
export WINEPREFIX="$prefix" WINEDEBUG=-all LC_ALL=C.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset WINEPATH
fail() {
    echo "installer: $*" >&2
    exit 1
}

windows_folder() {
    winepath -u "$(wine cmd /c echo "%$1%" | tr -d '\r')"
}
local_data="$(windows_folder LOCALAPPDATA)"
folder="$local_data/Programs/Dotwren"
menu="$(windows_folder APPDATA)/Microsoft/Windows/Start Menu/Programs"
shortcut="$menu/Dotwren ドットレン.lnk"
users="$(realpath -m "$prefix/drive_c/users")"
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

# What the user has before: a picture of their own, and the rest of the
# user folders and the home (less what any program leaves in Temp, and Windows
# Installer's own folder, which Windows has anyway).
profile="$(realpath -m "$(windows_folder USERPROFILE)")"
pictures="$profile/Pictures"
mkdir -p "$pictures"
unzip -p "$zip" '*/docs/main-window.png' >"$pictures/mine.png"
cp "$pictures/mine.png" "$work/mine.png"
listing() {
    (cd "$users" && find . -path '*/AppData/Local/Temp' -prune -o -print | LC_ALL=C sort |
        grep -v -x -F "./${profile#"$users/"}/AppData/Roaming/Microsoft/Installer")
    # and the home that the profile's folders lead to
    (cd "$HOME" && find . | LC_ALL=C sort | sed 's|^|home/|')
}
listing >"$work/before.txt"

# The product codes, as Windows Installer lists them.
product_code() {
    msiinfo export "$1" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p'
}
new_code="$(product_code "$msi")"

# An older version of the same installer: the same upgrade code, another
# product and package code, version 2.0.0. (What it would upgrade itself
# does not matter here.)
old="$work/older.msi"
cp "$msi" "$old"
old_code="{00000000-0000-4000-8000-$(printf '%012d' 200)}"
msibuild "$old" -q "UPDATE \`Property\` SET \`Value\` = '2.0.0' WHERE \`Property\` = 'ProductVersion'" \
    -q "UPDATE \`Property\` SET \`Value\` = '$old_code' WHERE \`Property\` = 'ProductCode'" \
    -s "Dotwren 2.0.0" "Dotwren" "x64;1041" "{00000000-0000-4000-8000-000000000201}"

wine msiexec /i "$(winepath -w "$old")" /qn || fail "msiexec /i of version 2.0.0 failed"
wine reg query "$uninstall\\$old_code" >/dev/null 2>&1 || fail "version 2.0.0 has no entry in the installed programs"
wine msiexec /i "$(winepath -w "$msi")" /qn || fail "msiexec /i $(basename "$msi") failed"

# The upgrade replaced the older version in place.
if wine reg query "$uninstall\\$old_code" >/dev/null 2>&1; then
    fail "version 2.0.0 is still installed beside the new one"
fi
entry="$(wine reg query "$uninstall\\$new_code" 2>/dev/null | tr -d '\r')" || fail "no entry $new_code in the installed programs"
version="$(sed -n 's/^project(Dotwren VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")"
grep -qE "DisplayVersion +REG_SZ +$version\$" <<<"$entry" || fail "the installed programs' entry lacks version $version: $entry"
grep -qE 'Publisher +REG_SZ +.+' <<<"$entry" || fail "the installed programs' entry names no maker: $entry"

# Every file of the zip, unchanged, and nothing else.
mkdir "$work/zip"
(cd "$work/zip" && unzip -q "$zip")
unpacked="$(find "$work/zip" -mindepth 1 -maxdepth 1 -type d)"
(cd "$unpacked" && find . -type f | LC_ALL=C sort) >"$work/zip.txt"
(cd "$folder" && find . -type f | LC_ALL=C sort) >"$work/installed.txt"
diff -u "$work/zip.txt" "$work/installed.txt" || fail "the installed files are not the zip's"
while IFS= read -r file; do
    cmp -s "$unpacked/$file" "$folder/$file" || fail "$file is not the zip's"
done <"$work/zip.txt"

# The shortcut: its name, its target, the program's folder as its working
# folder, and the program icon.
[ -f "$shortcut" ] || fail "no Start-menu shortcut: $(ls "$menu")"
read -r target workdir icon < <(/usr/bin/python3 - "$shortcut" <<'EOF'
import struct
import sys

data = open(sys.argv[1], "rb").read()
flags = struct.unpack_from("<I", data, 0x14)[0]
pos = 0x4C
if flags & 0x1:  # the item list
    pos += 2 + struct.unpack_from("<H", data, pos)[0]
target = ""
if flags & 0x2:  # where the target lies
    size, _, info_flags, _, base = struct.unpack_from("<IIIII", data, pos)
    if info_flags & 0x1:
        target = data[pos + base:data.index(b"\0", pos + base)].decode("latin-1")
    pos += size
texts = {}
for bit, name in ((0x4, "name"), (0x8, "relative"), (0x10, "workdir"), (0x20, "arguments"), (0x40, "icon")):
    if flags & bit:
        count = struct.unpack_from("<H", data, pos)[0]
        pos += 2
        width = 2 if flags & 0x80 else 1
        raw = data[pos:pos + width * count]
        texts[name] = (raw.decode("utf-16-le") if width == 2 else raw.decode("latin-1")).rstrip("\0")
        pos += width * count
# Tab-free Windows paths, one line.
print(target.replace(" ", "?"), texts.get("workdir", "").replace(" ", "?"), texts.get("icon", "").replace(" ", "?"))
EOF
)
[ "$(winepath -u "${target//\?/ }")" = "$folder/dotwren.exe" ] || fail "the shortcut starts $target"
[ "$(realpath -m "$(winepath -u "${workdir//\?/ }")")" = "$(realpath -m "$folder")" ] || fail "the shortcut starts in $workdir"
icon_file="$(winepath -u "${icon//\?/ }")"
[ -f "$icon_file" ] || fail "the shortcut's icon $icon is not there"
# The build folder that holds the installer holds the program icon it carries.
cmp -s "$icon_file" "$(dirname "$msi")/generated/dotwren.ico" || fail "the shortcut's icon is not the program icon"

# Started from the shortcut, as the Start menu does: the window shows. The
# program reads its pointer file (at the first press on the drawing) from
# its working folder, the shortcut's, which holds private\Lgbarrow.cur.
[ -f "$folder/private/Lgbarrow.cur" ] || fail "no pointer file in the shortcut's working folder"
wine start /unix "$shortcut" >"$work/started.txt" 2>&1 &
tries=0
until xwininfo -root -tree 2>/dev/null | grep -q 'Dotwren'; do
    if [ "$tries" -ge 600 ]; then
        tail -n 20 "$work/started.txt" >&2
        fail "dotwren.exe showed no window from the shortcut"
    fi
    tries=$((tries + 1))
    sleep 0.1
done
# Closed as the user closes it, so that it takes away what it made for the run.
wine taskkill /im dotwren.exe >/dev/null 2>&1 || fail "dotwren.exe cannot be closed"
tries=0
while xwininfo -root -tree 2>/dev/null | grep -q 'Dotwren'; do
    [ "$tries" -lt 100 ] || fail "dotwren.exe did not close"
    tries=$((tries + 1))
    sleep 0.1
done
wineserver -w

# Taken away: nothing of it is left, and the user's picture is as it was.
wine msiexec /x "$(winepath -w "$msi")" /qn || fail "msiexec /x failed"
wine reg query "$uninstall\\$new_code" >/dev/null 2>&1 && fail "the entry in the installed programs stays"
wine reg query 'HKCU\Software\Dotwren' >/dev/null 2>&1 && fail "HKCU\\Software\\Dotwren stays"
cmp -s "$pictures/mine.png" "$work/mine.png" || fail "the user's picture was changed"
listing >"$work/after.txt"
diff -u "$work/before.txt" "$work/after.txt" || fail "the removal left the files above behind"
echo "$(basename "$msi") installed over 2.0.0, started from its shortcut, and was removed without a trace"
