# shellcheck shell=bash
# Sourced by .ci/run: a bare Debian 12 root (debootstrap's minbase, plus git)
# in which the README's set-up commands must work as they stand, since this
# machine already holds every package and would hide a missing install step.
#
# The base is kept as a tar in the cache and made anew once it is a week old.
# Each run unpacks it afresh, gives it this machine's apt sources and apt
# configuration, binds /proc, /sys and /dev into it, and mounts the checkout
# at its own path inside, so a build made in the root can be used outside it.

bare_cache="${XDG_CACHE_HOME:-$HOME/.cache}/dotwren"
bare_tar="$bare_cache/bookworm-minbase.tar.gz"
bare_root=""

# The first bookworm mirror that apt is set up with here.
bare_mirror() {
    local uri
    uri="$(apt-get indextargets --format '$(REPO_URI) $(CODENAME) $(TARGET_OF)' |
        awk '$2 == "bookworm" && $3 == "deb" { print $1; exit }')"
    echo "${uri:-http://deb.debian.org/debian/}"
}

bare_make_base() {
    if [ -f "$bare_tar" ] && [ -n "$(find "$bare_tar" -mtime -7)" ]; then
        echo "bare root: reusing the base of $(date -r "$bare_tar" +%F)"
        return 0
    fi
    command -v debootstrap >/dev/null ||
        DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends debootstrap
    local started=$SECONDS work
    mkdir -p "$bare_cache"
    work="$(mktemp -d "$bare_cache/base.XXXXXX")"
    debootstrap --variant=minbase --include=git,ca-certificates bookworm "$work/root" "$(bare_mirror)" \
        >"$work/debootstrap.log" 2>&1 || {
        tail -n 30 "$work/debootstrap.log" >&2
        rm -rf --one-file-system "$work"
        return 1
    }
    # Written whole before it takes the old one's place, so a stopped run leaves no half tar.
    tar -C "$work/root" --numeric-owner -czf "$work/base.tar.gz" .
    mv "$work/base.tar.gz" "$bare_tar"
    rm -rf --one-file-system "$work"
    echo "bare root: made a new base in $((SECONDS - started)) s"
}

bare_mounted() {
    findmnt -rn -o TARGET | awk -v root="$bare_root" 'index($0, root "/") == 1'
}

# Every process whose root is the bare root (a program, an X server or a bus
# that a test left running), so that nothing keeps its mounts busy.
bare_processes() {
    local link pid
    for link in /proc/[0-9]*/root; do
        pid="${link#/proc/}"
        pid="${pid%/root}"
        [ "$(readlink "$link" 2>/dev/null)" = "$bare_root" ] && echo "$pid"
    done
    return 0
}

bare_stop_processes() {
    local signal pids
    for signal in TERM KILL; do
        pids="$(bare_processes)"
        [ -n "$pids" ] || return 0
        # shellcheck disable=SC2086
        kill -s "$signal" $pids 2>/dev/null || true
        sleep 2
    done
}

bare_down() {
    [ -n "$bare_root" ] && [ -d "$bare_root" ] || return 0
    bare_stop_processes
    # Deepest first; a lazy unmount for anything a stray process still holds.
    local target
    while read -r target; do
        umount "$target" 2>/dev/null || umount -l "$target"
    done < <(bare_mounted | sort -r)
    if [ -n "$(bare_mounted)" ]; then
        echo "bare root: still mounted under $bare_root, left in place" >&2
        return 1
    fi
    rm -rf --one-file-system "$bare_root"
    bare_root=""
}

bare_up() {
    local checkout="$1"
    bare_make_base
    bare_root="$(mktemp -d "${TMPDIR:-/var/tmp}/dotwren-bare.XXXXXX")"
    # Its / must be readable by all, or the unprivileged tests cannot reach /lib.
    chmod 0755 "$bare_root"
    tar -C "$bare_root" --numeric-owner -xzf "$bare_tar"
    # This machine's sources and apt settings (proxies, mirrors, checks) apply.
    cp -a /etc/apt/sources.list.d/. "$bare_root/etc/apt/sources.list.d/"
    [ -f /etc/apt/sources.list ] && cp -a /etc/apt/sources.list "$bare_root/etc/apt/"
    cp -a /etc/apt/apt.conf.d/. "$bare_root/etc/apt/apt.conf.d/"
    [ -d /etc/apt/preferences.d ] && cp -a /etc/apt/preferences.d/. "$bare_root/etc/apt/preferences.d/"
    [ -d /etc/apt/trusted.gpg.d ] && cp -a /etc/apt/trusted.gpg.d/. "$bare_root/etc/apt/trusted.gpg.d/"
    cp -L /etc/resolv.conf "$bare_root/etc/resolv.conf"
    mount --bind /proc "$bare_root/proc"
    mount --bind /sys "$bare_root/sys"
    mount --rbind /dev "$bare_root/dev"
    mount --make-rslave "$bare_root/dev"
    mkdir -p "$bare_root$checkout"
    mount --bind "$checkout" "$bare_root$checkout"
}

# Runs a shell command line as root inside the root, in the checkout, with
# the little environment a fresh login has.
bare_run() {
    local checkout="$1"
    shift
    chroot "$bare_root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb CI="${CI:-true}" \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        bash -c "cd '$checkout' && $*"
}

# What lies under a home folder, to see that a test run leaves it as it was.
# The set-up's own cache (the Windows Qt, this base) is no test's doing.
home_snapshot() {
    local home="$1"
    find "$home" -xdev -path "$home/.cache/dotwren" -prune -o -printf '%P %y %s %m %T@\n' | sort
}
