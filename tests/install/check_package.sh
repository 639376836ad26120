#!/bin/bash
# check_package.sh FOLDER     checks the Debian packages in FOLDER
# check_package.sh --installed checks the package installed on this system
#
# Both: the program is hardened (hardening-check) and its build id names the
# debug file that the -dbgsym package carries. FOLDER alone: what Debian puts
# beside every package (copyright, changelog, compressed manual pages) and
# lintian. A check whose tool is missing is skipped with a note.
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
skipped=0
ran=0

if [ "${1:-}" = "--installed" ]; then
    root=""
else
    folder="$1"
    deb=$(echo "$folder"/dotwren_*.deb)
    dbgsym=$(echo "$folder"/dotwren-dbgsym_*.deb)
    [ -f "$deb" ] || fail "no dotwren package in $folder"
    [ -f "$dbgsym" ] || fail "no dotwren-dbgsym package in $folder"
    root=$(mktemp -d)
    trap 'rm -rf "$root"' EXIT
    dpkg-deb -x "$deb" "$root"
    dpkg-deb -x "$dbgsym" "$root"
fi
program="$root/usr/bin/dotwren"
[ -x "$program" ] || fail "$program is missing"

# The build id, as the debugger looks for it: .build-id/xx/rest.debug.
id=$(readelf -n "$program" | sed -n 's/^ *Build ID: //p')
[ -n "$id" ] || fail "$program has no build id"
debug="$root/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
[ -f "$debug" ] || fail "no debug file $debug for build id $id"
[ "$(readelf -n "$debug" | sed -n 's/^ *Build ID: //p')" = "$id" ] || fail "$debug carries another build id"
readelf -S "$debug" | grep -q '\.debug_info' || fail "$debug holds no debug information"
echo "build id $id: debug file found"
ran=$((ran + 1))

if command -v hardening-check >/dev/null; then
    # Debian 12's C start files (Scrt1.o, crti.o) carry no IBT/SHSTK note, so
    # no program linked there is marked for control flow protection.
    hardening-check --nocfprotection "$program"
    ran=$((ran + 1))
else
    echo "hardening-check is not installed (Debian: devscripts); skipped"
    skipped=$((skipped + 1))
fi

if [ -n "$root" ]; then
    doc="$root/usr/share/doc/dotwren"
    for file in copyright changelog.gz; do
        [ -f "$doc/$file" ] || fail "$doc/$file is missing"
    done
    head -n 1 "$doc/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "the copyright file is not machine-readable"
    for page in man/man1/dotwren.1.gz man/ja/man1/dotwren.1.gz; do
        file="$root/usr/share/$page"
        [ -f "$file" ] || fail "$file is missing"
        # gzip -n: no name and no time in the header (bytes 3 to 7).
        [ "$(od -An -tx1 -j3 -N5 "$file" | tr -d ' ')" = "0000000000" ] || fail "$file carries a name or a time"
    done
    [ -L "$doc/LICENSE" ] || fail "$doc/LICENSE should be a link to the copyright file"
    echo "copyright, changelog and compressed manual pages in place"
    ran=$((ran + 1))

    if command -v lintian >/dev/null; then
        lintian --fail-on error,warning --info "$deb" "$dbgsym"
        ran=$((ran + 1))
    else
        echo "lintian is not installed; skipped"
        skipped=$((skipped + 1))
    fi
fi
echo "checks run: $ran, skipped: $skipped"
