#!/bin/bash
# package_and_uninstall.sh BUILD SOURCE WORK
# A user's round: install the build into a prefix of their own, make the
# Debian package, then uninstall. Making the package must leave the build
# folder's install records alone, and the uninstall must take away exactly
# what the install put in the prefix, with the folders it made, and nothing
# that was there before. The package is left in WORK/deb for the tests after.
#
# The install is the default component's, whose record is
# install_manifest_Unspecified.txt: the build's own install_manifest.txt is a
# real install's record, which a test must not rewrite.
set -euo pipefail
build="$1"
source="$2"
work="$3"
prefix="$work/prefix"
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
# What the prefix holds before: a program and an entry of someone else's, and
# an empty folder of a name the install uses too.
mkdir -p "$prefix/bin" "$prefix/share/applications" "$prefix/share/metainfo"
echo other >"$prefix/bin/other-program"
echo other >"$prefix/share/applications/other.desktop"
contents() { (cd "$1" && find . -printf '%y %p\n' | LC_ALL=C sort); }
contents "$prefix" >"$work/before.txt"

cmake --install "$build" --component Unspecified --prefix "$prefix" >/dev/null
record="$build/install_manifest_Unspecified.txt"
[ -s "$record" ] || fail "the install left no record in $record"
[ -x "$prefix/bin/dotwren" ] || fail "the install put no program in $prefix/bin"
outside=$(grep -v -F "$prefix/" "$record" || true)
[ -z "$outside" ] || fail "the record names paths outside the prefix: $outside"

records() { (cd "$build" && { sha256sum install_manifest*.txt 2>/dev/null || true; }); }
records >"$work/records-before.txt"
"$source/dotwren.sh" package "$work/deb" >"$work/package.log" 2>&1 || {
    tail -n 40 "$work/package.log" >&2
    fail "making the package failed"
}
ls "$work"/deb/dotwren_*.deb >/dev/null || fail "no package in $work/deb"
records >"$work/records-after.txt"
diff -u "$work/records-before.txt" "$work/records-after.txt" >&2 ||
    fail "making the package rewrote the build folder's install records"

cmake -DMANIFEST="$record" -P "$source/data/uninstall.cmake" >"$work/uninstall.log"
contents "$prefix" >"$work/after.txt"
diff -u "$work/before.txt" "$work/after.txt" >&2 ||
    fail "the uninstall did not leave the prefix as it was before the install"

# A prefix that did not exist (a first ~/.local), and a folder above it that
# did not either: the install makes both, so the uninstall takes both away.
cmake --install "$build" --component Unspecified --prefix "$work/new/local" >/dev/null
[ -x "$work/new/local/bin/dotwren" ] || fail "the install put no program in $work/new/local/bin"
cmake -DMANIFEST="$record" -P "$source/data/uninstall.cmake" >"$work/uninstall-new.log"
[ ! -e "$work/new" ] || fail "the uninstall left folders the install made: $(find "$work/new" | head -n 5)"
echo "the package is made without touching the build's records; the uninstall leaves the prefix as it was"
