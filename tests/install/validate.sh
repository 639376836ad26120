#!/bin/sh
# validate.sh TOOL FILE: checks an installed file with the desktop's own
# validator. Exit 77 (skipped) only when the validator is not installed.
tool="$1"
file="$2"
case "$tool" in
desktop-file-validate) set -- desktop-file-validate "$file" ;;
appstreamcli) set -- appstreamcli validate --no-net "$file" ;;
*) echo "unknown validator $tool" >&2; exit 2 ;;
esac
if ! command -v "$1" >/dev/null 2>&1; then
    echo "$1 is not installed (Debian: desktop-file-utils, appstream); skipped"
    exit 77
fi
[ -f "$file" ] || { echo "$file is missing" >&2; exit 1; }
exec "$@"
