#!/bin/sh
# The cache of ARM roots (scripts/cross-sysroot) under runs at once, on a tiny
# package list in a cache of the test's own:
# - two runs building the same root at the same time both get it whole: one root,
#   marked complete, holding every file of every package it lists, no temporary
#   folder left behind;
# - a root stays held while the command of the run that asked for it runs;
# - a later run does not delete the root of another package list that a run still
#   holds, nor any folder not named exactly as a root; once the holder has let go,
#   the next run removes it.
# Needs Debian's mirror: skipped (77) when it does not answer.
#
# usage: cross_root_lock.sh <source folder>
set -eu
SOURCE="$(cd "${1:?usage: cross_root_lock.sh <source folder>}" && pwd)"
SYSROOT="$SOURCE/scripts/cross-sysroot"
MIRROR="${QUORVEL_DEBIAN_MIRROR:-http://deb.debian.org}"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/quorvel-root-lock.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
fail() {
    echo "cross_root_lock: $*" >&2
    exit 1
}

if ! timeout 30 /usr/lib/apt/apt-helper download-file "$MIRROR/debian/dists/bookworm/Release" "$WORK/Release" \
    >/dev/null 2>&1; then
    echo "cross_root_lock: $MIRROR does not answer; skipped"
    exit 77
fi

export QUORVEL_CROSS_CACHE="$WORK/cache"
DIR="$QUORVEL_CROSS_CACHE/arm64"
mkdir -p "$DIR/apt/state"
# apt's lists from the machine's own cache when it has them (read under its lock),
# so that the test fetches only what changed since.
SHARED="${XDG_CACHE_HOME:-$HOME/.cache}/quorvel-cross/arm64"
if [ -d "$SHARED/apt/state/lists" ]; then
    (
        exec 8>>"$SHARED/build.lock"
        flock -s 8
        cp -a "$SHARED/apt/state/lists" "$DIR/apt/state/"
    )
fi

# A small list with dependencies (libc6 brings libgcc-s1 and gcc-12-base).
FIRST="libc6"

# A run of the root-building step. The command of the first two checks the root it
# is handed, and that the root is held while it runs (no exclusive lock to be had).
# run <list> <link> [command...]
run() {
    list="$1"
    shift
    QUORVEL_CROSS_PACKAGES="$list" "$SYSROOT" arm64 "$@"
}
# shellcheck disable=SC2016 # expanded by the command's own shell
CHECK='root="$(readlink "$0")" && test -f "$root/.complete" && test -f "$root/usr/lib/aarch64-linux-gnu/libc.so.6" &&
    ! flock -n -x "$root.lock" true'

# Two runs at once on the same list.
run "$FIRST" "$WORK/a/sysroot" sh -c "$CHECK" "$WORK/a/sysroot" >"$WORK/a.log" 2>&1 &
A=$!
run "$FIRST" "$WORK/b/sysroot" sh -c "$CHECK" "$WORK/b/sysroot" >"$WORK/b.log" 2>&1 &
B=$!
wait "$A" || fail "the first of two runs at once failed: $(cat "$WORK/a.log")"
wait "$B" || fail "the second of two runs at once failed: $(cat "$WORK/b.log")"

ROOT1="$(readlink "$WORK/a/sysroot")"
[ "$(readlink "$WORK/b/sysroot")" = "$ROOT1" ] || fail "the two runs were handed different roots"
roots="$(find "$DIR" -mindepth 1 -maxdepth 1 -type d -name 'root-*' | wc -l)"
[ "$roots" -eq 1 ] || fail "$roots roots for one package list"
leftovers="$(find "$DIR" -mindepth 1 -maxdepth 1 -name 'stage.*')"
[ -z "$leftovers" ] || fail "temporary folders left behind: $leftovers"
[ -f "$ROOT1/.complete" ] || fail "the root is not marked complete"
find "$ROOT1" -mindepth 1 -maxdepth 1 -name 'stage.*' | grep -q . && fail "a temporary folder inside the root"
# Every regular file of every package listed, in place (/lib and /bin are links
# into /usr there, as on an installed system).
packages=0
while read -r deb; do
    packages=$((packages + 1))
    dpkg-deb -c "$DIR/apt/cache/archives/$deb" | awk '$1 ~ /^-/ { print $6 }' | while read -r path; do
        [ -f "$ROOT1/${path#./}" ] || fail "$deb: ${path#./} missing from the root"
    done
done <"$ROOT1/.packages"
[ "$packages" -ge 3 ] || fail "only $packages packages unpacked for $FIRST"

# Folders a prune must never touch, being no root: named like one, but not exactly.
mkdir "$DIR/root-notes" "$DIR/root-${ROOT1##*root-}-mine"
# The root of another package list, which a run still uses (its shared lock held
# here as the script holds it while its command runs).
OTHER="$DIR/root-0123456789ab"
mkdir "$OTHER"
touch "$OTHER/.complete"
exec 7>>"$OTHER.lock"
flock -s 7
run "$FIRST" "$WORK/c/sysroot" >"$WORK/c.log" 2>&1 || fail "a later run failed: $(cat "$WORK/c.log")"
[ "$(readlink "$WORK/c/sysroot")" = "$ROOT1" ] || fail "a later run was not handed the same root"
[ -f "$OTHER/.complete" ] || fail "a root deleted while a run held it"

# Nobody holds it now: the next run removes it, and only it.
exec 7>&-
run "$FIRST" "$WORK/d/sysroot" >"$WORK/d.log" 2>&1 || fail "a later run failed: $(cat "$WORK/d.log")"
[ ! -e "$OTHER" ] || fail "a root nobody holds was kept"
[ ! -e "$OTHER.lock" ] || fail "the lock of a removed root was kept"
[ -f "$ROOT1/.complete" ] || fail "the current root was removed"
for kept in root-notes "root-${ROOT1##*root-}-mine"; do
    [ -d "$DIR/$kept" ] || fail "$kept, a folder that is no root, was removed"
done
echo "cross_root_lock: two runs at once, one whole root; a held root kept, a free one removed"
