#!/bin/bash
# run_installed.sh PREFIX DESKTOP_ID: starts the installed Dotwren the way its desktop
# entry says (Exec= found on PATH, started in Path=) on a real X server, and
# checks that its window carries the class the entry names, by which the
# desktop matches the window to the entry. Exit 77 when no X server can be
# started here.
set -euo pipefail
prefix="$1"
entry="$prefix/share/applications/$2.desktop"
for tool in Xvfb xwininfo; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed; skipped"; exit 77; }
done

key() { sed -n "s/^$1=//p" "$entry"; }
exec_line=$(key Exec)
folder=$(key Path)
class=$(key StartupWMClass)
[ -n "$exec_line" ] && [ -n "$folder" ] && [ -n "$class" ] || { echo "$entry lacks Exec, Path or StartupWMClass" >&2; exit 1; }
[ -d "$folder" ] || { echo "Path=$folder is not a folder" >&2; exit 1; }

# Inside the X server: start the program, wait for its main window, report
# the window's class as xwininfo prints it: ("instance" "class").
inside=$(cat <<'INSIDE'
cd "$FOLDER"
$EXEC_LINE &
program=$!
for _ in $(seq 1 300); do
    found=$(xwininfo -root -tree | grep -F '"Dotwren ドットレン"' | grep -o '("[^"]*" "[^"]*")' | head -n 1 || true)
    [ -n "$found" ] && break
    kill -0 "$program" 2>/dev/null || { echo "the program ended before showing a window" >&2; exit 1; }
    sleep 0.1
done
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
echo "window class: $found"
[ -n "$found" ]
INSIDE
)
output=$(PATH="$prefix/bin:$PATH" FOLDER="$folder" EXEC_LINE="$exec_line" QT_QPA_PLATFORM=xcb \
    "$(dirname "$0")/../support/ownxserver.sh" bash -c "$inside")
echo "$output"
case "$output" in
*"window class: (\"dotwren\" \"$class\")"*) ;;
*) echo "the window's class does not match StartupWMClass=$class" >&2; exit 1 ;;
esac
