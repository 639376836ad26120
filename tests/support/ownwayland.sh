#!/bin/sh
# Runs a command in a Wayland session of its own: weston's headless back end
# (1024 x 768) in a runtime folder of its own, so runs side by side never share
# a compositor. With --xwayland first, weston also starts an X server for X11
# programs and DISPLAY names it. Returns the command's exit status; 77 when
# weston is not installed.
set -u
xwayland=""
if [ "${1:-}" = "--xwayland" ]; then
    xwayland="--xwayland"
    shift
fi
command -v weston >/dev/null 2>&1 || { echo "weston not found: Wayland case skipped" >&2; exit 77; }
dir=$(mktemp -d)
chmod 700 "$dir"
unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET QT_QPA_PLATFORM
XDG_RUNTIME_DIR="$dir" weston --backend=headless-backend.so --socket=wayland-test --width=1024 --height=768 \
    --no-config --idle-time=0 $xwayland --log="$dir/log" >/dev/null 2>&1 &
weston=$!
trap 'kill "$weston" 2>/dev/null; wait "$weston" 2>/dev/null; rm -rf "$dir"' EXIT
# The socket is there once weston listens; the X server's number once it is ready.
tries=0
until [ -S "$dir/wayland-test" ] && { [ -z "$xwayland" ] || grep -q "xserver listening on display" "$dir/log" 2>/dev/null; }; do
    if ! kill -0 "$weston" 2>/dev/null || [ "$tries" -ge 600 ]; then
        echo "weston did not start:" >&2
        cat "$dir/log" >&2
        exit 1
    fi
    tries=$((tries + 1))
    sleep 0.05
done
if [ -n "$xwayland" ]; then
    DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$dir/log" | head -n 1)
    export DISPLAY
fi
XDG_RUNTIME_DIR="$dir" WAYLAND_DISPLAY=wayland-test "$@"
