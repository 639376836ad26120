#!/bin/sh
# validate.sh TOOL FILE: checks an installed file with the desktop's own
# validator. Exit 77 (skipped) only when the validator is not installed.
# AppStream's file must pass even its pedantic checks, with one note let
# through: that the ID's top-level domain, .invalid, is none it knows
# (cid-maybe-not-rdns). The project owns no real domain, and no ID under
# .invalid can avoid that note.
tool="$1"
file="$2"
case "$tool" in
desktop-file-validate) set -- desktop-file-validate "$file" ;;
appstreamcli) set -- appstreamcli validate --no-net --pedantic "$file" ;;
*) echo "unknown validator $tool" >&2; exit 2 ;;
esac
if ! command -v "$1" >/dev/null 2>&1; then
    echo "$1 is not installed (Debian: desktop-file-utils, appstream); skipped"
    exit 77
fi
[ -f "$file" ] || { echo "$file is missing" >&2; exit 1; }
[ "$tool" = appstreamcli ] || exec "$@"
out=$("$@" 2>&1)
status=$?
echo "$out"
[ "$status" -eq 0 ] || exit "$status"
# Each finding is a line "X: component:line: tag ...".
if echo "$out" | grep -E '^[EWIP]: ' | grep -vqE '^I: [^ ]+ cid-maybe-not-rdns '; then
    echo "appstreamcli reports more than the .invalid domain's note" >&2
    exit 1
fi
