#!/bin/sh
# Runs a command on an X server of its own (Xvfb, 24 bits, 1024 x 768 unless
# --screen WIDTHxHEIGHT comes first) and returns its exit status. The server
# picks a free display itself and reports it (-displayfd), so runs started
# side by side never share one, which xvfb-run -a cannot promise. -noreset:
# otherwise the server starts afresh whenever its last client leaves, and a
# client that connects in that moment (a window manager started while a test
# looks whether one runs) is turned away.
set -u
screen=1024x768
if [ "${1:-}" = "--screen" ]; then
    screen=$2
    shift 2
fi
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$dir"' EXIT
# The number is written once the server accepts connections.
tries=0
until [ -s "$dir/display" ]; do
    if ! kill -0 "$xvfb" 2>/dev/null || [ "$tries" -ge 600 ]; then
        echo "Xvfb did not start:" >&2
        cat "$dir/log" >&2
        exit 1
    fi
    tries=$((tries + 1))
    sleep 0.05
done
DISPLAY=":$(cat "$dir/display")" "$@"
