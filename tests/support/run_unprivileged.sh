#!/usr/bin/env bash
# Runs a test program as an unprivileged user, so that permissions bind as they
# do for a user, with a small tmpfs of its own to fill (DOTWREN_SMALL_DISK).
# Switching users takes root; anyone else skips with 77.
set -euo pipefail

if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null; then
    echo "skipped: needs root and setpriv to run as an unprivileged user"
    exit 77
fi

program="$1"
shift
uid=65534

work="$(mktemp -d)"
cleanup() {
    umount "$work/disk" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/disk" "$work/home"
disk=()
if mount -t tmpfs -o "size=256k,mode=0755,uid=$uid,gid=$uid" tmpfs "$work/disk"; then
    disk=(DOTWREN_SMALL_DISK="$work/disk")
fi
# A copy, since the build folder may lie where that user cannot reach.
cp "$program" "$work/"
chown "$uid:$uid" "$work" "$work/home" "$work/$(basename "$program")"
chmod 0755 "$work"

# The same for a sanitizer's suppression file.
if [[ "${LSAN_OPTIONS:-}" =~ suppressions=([^:]*) ]]; then
    cp "${BASH_REMATCH[1]}" "$work/lsan.supp"
    chmod 0644 "$work/lsan.supp"
    LSAN_OPTIONS="${LSAN_OPTIONS/${BASH_REMATCH[1]}/$work/lsan.supp}"
    export LSAN_OPTIONS
fi

cd "$work/home"
status=0
setpriv --reuid="$uid" --regid="$uid" --clear-groups \
    env HOME="$work/home" TMPDIR="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    XDG_CACHE_HOME="$work/home/.cache" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_STATE_HOME="$work/home/.local/state" "${disk[@]}" \
    "$work/$(basename "$program")" "$@" || status=$?
exit "$status"
