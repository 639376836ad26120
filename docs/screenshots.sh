#!/bin/bash
# Takes the README's screenshots from the real program: the three windows on
# a virtual X server with openbox for the frames, written into docs/.
# Needs a build (./dotwren.sh test or run) and, beyond the set-up's packages:
#   apt-get install openbox xdotool imagemagick
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$here/docs"
home="$(mktemp -d)"
trap 'kill "${program:-}" "${wm:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$home"' EXIT

export DISPLAY=:${SCREENSHOT_DISPLAY:-73}
Xvfb "$DISPLAY" -screen 0 1024x768x24 >/dev/null 2>&1 & xvfb=$!
sleep 1
openbox >/dev/null 2>&1 & wm=$!
sleep 1
cd "$here"
env -u QT_QPA_PLATFORM HOME="$home" "$here/build/dotwren" >/dev/null 2>&1 & program=$!

main=""
for _ in $(seq 50); do
    main=$(xdotool search --onlyvisible --name "^Dotwren ドットレン$" | head -n 1 || true)
    [ -n "$main" ] && break
    sleep 0.2
done
[ -n "$main" ] || { echo "the main window did not show" >&2; exit 1; }
sleep 1
shot() { import -frame -window "$1" "$out/$2.png"; }
at() { xdotool mousemove --window "$main" "$1" "$2"; sleep 0.3; }

xdotool windowactivate --sync "$main"
# The program's own icon, red on the left button and blue on the right.
xdotool key ctrl+o; sleep 1.2
xdotool type --delay 20 "$here/pictures/program.ico"; xdotool key Return; sleep 1
at 481 231; xdotool click 1
at 552 231; xdotool click 3
at 260 230
shot "$main" main-window

at 508 421; xdotool click 1; sleep 1.5
shot "$(xdotool search --onlyvisible --name "^256色 パレット$" | head -n 1)" palette-window

xdotool windowactivate --sync "$main"; sleep 0.3
xdotool key alt+h; sleep 0.5; xdotool key v; sleep 1.5
shot "$(xdotool getactivewindow)" about-window
