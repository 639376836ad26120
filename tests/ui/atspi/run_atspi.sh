#!/bin/sh
# Runs COMMAND where a screen reader could read it, with everything of its
# own: a home and XDG folders in a temporary folder, an X server, a D-Bus
# session, and in it an accessibility bus launcher, whose bus starts the
# registry daemon when the first client asks. Qt programs started by COMMAND
# talk to that bus (QT_LINUX_ACCESSIBILITY_ALWAYS_ON). Exits 77 (skipped)
# when the accessibility tools are not installed.
# Usage: run_atspi.sh COMMAND [ARGUMENTS...]
set -u
launcher=/usr/libexec/at-spi-bus-launcher
if [ "${1:-}" = "--inside" ]; then
    shift
    "$launcher" --launch-immediately &
    bus=$!
    # Ready once it owns its name. Asked of the session bus itself: a call
    # to the launcher's name would have the bus start a second launcher.
    tries=0
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q "boolean true"; do
        tries=$((tries + 1))
        if [ "$tries" -ge 200 ] || ! kill -0 "$bus" 2>/dev/null; then
            echo "the accessibility bus did not start" >&2
            exit 1
        fi
        sleep 0.05
    done
    "$@"
    status=$?
    kill "$bus" 2>/dev/null
    wait "$bus" 2>/dev/null
    exit "$status"
fi

if [ ! -x "$launcher" ] || ! command -v dbus-run-session >/dev/null || ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    echo "at-spi2-core, dbus or python3-pyatspi missing: AT-SPI check skipped"
    exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -m 700 "$dir/runtime"
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 HOME="$dir" XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" \
    XDG_CACHE_HOME="$dir/cache" XDG_STATE_HOME="$dir/state" \
    "$(dirname "$0")/../../support/ownxserver.sh" dbus-run-session -- "$0" --inside "$@"
