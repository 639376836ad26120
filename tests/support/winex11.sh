#!/usr/bin/env bash
# Runs a program of the Windows build under Wine on the X server of
# ownxserver.sh, with openbox managing its windows:
#   ownxserver.sh winex11.sh PREFIX DLL_DIRS PROGRAM [ARGUMENTS...]
# PREFIX must be this test's alone while it runs (a RESOURCE_LOCK): its Wine
# desktop follows this X server, and is shut down with it at the end.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
prefix="$1"

if ! command -v openbox >/dev/null; then
    echo "skipped: openbox is not installed"
    exit 77
fi

openbox --sm-disable >/dev/null 2>&1 &
manager=$!
stop() {
    WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    kill "$manager" 2>/dev/null || true
    wait "$manager" 2>/dev/null || true
}
trap stop EXIT

# A manager is ready once it names its check window on the root.
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    if ! kill -0 "$manager" 2>/dev/null || [ "$tries" -ge 200 ]; then
        echo "openbox did not start" >&2
        exit 1
    fi
    tries=$((tries + 1))
    sleep 0.05
done

# The test asks the X server through programs of this machine, which it
# starts through Wine (tests/support/winehost.h).
export DOTWREN_WINE_X11=1
DOTWREN_WINE_DISPLAY=keep exec "$here/winerun.sh" "$@"
