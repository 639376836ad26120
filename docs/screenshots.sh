#!/bin/bash
# Takes the README's screenshots from the real program: the three windows on
# a virtual X server with openbox for the frames, written into docs/.
# Needs a build (./dotwren.sh test or run) and, beyond the set-up's packages:
#   apt-get install xdotool imagemagick
# Each step waits for what it needs to see (a window mapped, a picture that
# has changed and then stays as it is) rather than for a fixed time.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# On an X server of its own, started as the tests start theirs: it picks a
# free display and says which once it accepts clients.
if [ "${1:-}" != "--on-own-server" ]; then
    exec "$here/tests/support/ownxserver.sh" "$0" --on-own-server
fi

out="$here/docs"
home="$(mktemp -d)"
trap 'kill -CONT "${program:-}" 2>/dev/null; kill "${program:-}" "${wm:-}" 2>/dev/null || true; rm -rf "$home"' EXIT
fail() {
    echo "screenshots: $*" >&2
    [ ! -s "$home/program.log" ] || sed 's/^/dotwren: /' "$home/program.log" >&2
    exit 1
}
# Runs the command after `what` every 50 ms until it succeeds, for 30 s at most.
until_true() {
    local what="$1"
    shift
    for _ in $(seq 600); do
        "$@" && return 0
        sleep 0.05
    done
    fail "gave up waiting for $what"
}

look() { import -window "$1" rgb:- 2>/dev/null | md5sum; }
# Waits until two looks at the window, 100 ms apart, see the same picture.
settled() {
    local id="$1" before now
    before="$(look "$id")"
    for _ in $(seq 300); do
        sleep 0.1
        now="$(look "$id")"
        [ "$now" = "$before" ] && return 0
        before="$now"
    done
    fail "window $id kept changing"
}
# Runs a command that must change what the window shows, then waits until
# the window shows something else and has stopped changing.
changes() {
    local id="$1" before
    shift
    before="$(look "$id")"
    "$@"
    until_true "window $id to change" looks_other_than "$id" "$before"
    settled "$id"
}
looks_other_than() { [ "$(look "$1")" != "$2" ]; }
visible() { xdotool search --onlyvisible --pid "$program" 2>/dev/null | sort; }
visible_other_than() { [ "$(visible)" != "$1" ]; }
active_is_new() {
    local active
    active="$(xdotool getactivewindow 2>/dev/null)" || return 1
    ! grep -qx "$active" <<<"$1"
}

openbox >/dev/null 2>&1 &
wm=$!
until_true "openbox" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'

cd "$here"
env -u QT_QPA_PLATFORM HOME="$home" "$here/build/dotwren" >"$home/program.log" 2>&1 &
program=$!
main_window() { main=$(xdotool search --onlyvisible --name "^Dotwren ドットレン$" 2>/dev/null | head -n 1) && [ -n "$main" ]; }
until_true "the main window" main_window
settled "$main"
shot() { import -frame -window "$1" "$out/$2.png"; }
at() { xdotool mousemove --window "$main" "$1" "$2"; }

xdotool windowactivate --sync "$main"
# The program's own icon, red on the left button and blue on the right.
before="$(visible)"
xdotool key ctrl+o
until_true "the file dialog" active_is_new "$before"
dialog="$(xdotool getactivewindow)"
settled "$dialog"
xdotool type --delay 20 "$here/pictures/program.ico"
changes "$main" xdotool key Return
until_true "the file dialog to close" sh -c "! xdotool search --onlyvisible --pid $program 2>/dev/null | grep -qx $dialog"
settled "$main"
at 481 231
changes "$main" xdotool click 1
at 552 231
changes "$main" xdotool click 3
changes "$main" at 260 230
shot "$main" main-window

at 508 421
xdotool click 1
until_true "the palette window" sh -c "xdotool search --onlyvisible --name '^256色 パレット$' >/dev/null 2>&1"
palette="$(xdotool search --onlyvisible --name "^256色 パレット$" | head -n 1)"
settled "$palette"
shot "$palette" palette-window

xdotool windowactivate --sync "$main"
before="$(visible)"
xdotool key alt+h
until_true "the help menu" visible_other_than "$before"
xdotool key v
until_true "the About window" active_is_new "$before"
about="$(xdotool getactivewindow)"

# The credit scrolls on its own, so the picture waits for one place of it:
# the second line half out at the top of its strip, its lowest row on the
# strip's seventh. The program is paused at each look and run on by about as
# far as the credit has still to go.
credit_box() {
    # The strip's inner area; the trimmed box of what is not black in it.
    import -window "$about" png:- 2>/dev/null \
        | convert - -crop 277x21+58+322 +repage -bordercolor black -border 1 -fuzz 25% -format '%@' info: 2>/dev/null
}
placed=""
for _ in $(seq 400); do
    kill -STOP "$program"
    box="$(credit_box)"
    if [[ "$box" =~ ^([1-9][0-9]*)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]]; then
        top=$((BASH_REMATCH[4] - 1))
        bottom=$((top + BASH_REMATCH[2] - 1))
    else
        top=-1 bottom=-1 # nothing of the credit shows
    fi
    if [ "$top" -eq 0 ] && [ "$bottom" -eq 6 ]; then
        placed=yes
        break
    fi
    # Two thirds of a pixel a tick, a tick every 10 ms; short of the place
    # rather than past it, which would cost a whole round.
    ahead=$((bottom - 6))
    [ "$ahead" -gt 0 ] || ahead=30
    run_ms=$(((ahead * 3 / 2 - 2) * 10))
    [ "$run_ms" -ge 5 ] || run_ms=5
    kill -CONT "$program"
    sleep "$((run_ms / 1000)).$(printf %03d $((run_ms % 1000)))"
done
[ -n "$placed" ] || fail "the credit never stood where the README shows it"
shot "$about" about-window
kill -CONT "$program"
