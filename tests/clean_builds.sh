#!/bin/sh
# make clean removes the build folders but keeps the observer's settings file that
# make run's clock wrote in <folder>/bin/, byte for byte; a folder without one goes
# whole; make clean names every build folder make makes.
#
# usage: clean_builds.sh <source folder>
set -eu
SOURCE="$(cd "$1" && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A build folder as make leaves it, with the clock's settings, and one without.
mkdir -p "$WORK/build/bin" "$WORK/build/core/CMakeFiles" "$WORK/build-asan/bin"
printf '13\r\n1\r\n2\r\n20\r\n0\r\n' >"$WORK/build/bin/config_quorvel.txt"
cp "$WORK/build/bin/config_quorvel.txt" "$WORK/expected"
for f in build/bin/quorvel build/bin/quorvel-tick build/CMakeCache.txt build/core/CMakeFiles/x.o \
    build-asan/bin/quorvel build-asan/build.ninja; do
    echo x >"$WORK/$f"
done
mkdir "$WORK/build/bin/config_quorvel.txt.d" # only the file itself is kept

"$SOURCE/scripts/clean-builds" "$WORK/build" "$WORK/build-asan" "$WORK/build-fuzz" >"$WORK/clean.log"

left="$(cd "$WORK" && find build build-asan 2>/dev/null | LC_ALL=C sort | tr '\n' ' ')"
[ "$left" = "build build/bin build/bin/config_quorvel.txt " ] || fail "left after clean: $left"
cmp -s "$WORK/build/bin/config_quorvel.txt" "$WORK/expected" || fail "the settings file changed"
grep -q "Kept $WORK/build/bin/config_quorvel.txt" "$WORK/clean.log" || fail "clean did not say it kept the settings"

# Cleaning again keeps it still.
"$SOURCE/scripts/clean-builds" "$WORK/build" >/dev/null
cmp -s "$WORK/build/bin/config_quorvel.txt" "$WORK/expected" || fail "a second clean lost the settings file"

# make clean itself, from a folder holding every build folder make makes: each goes
# (the sanitized, fuzz and both cross builds' folders too), and the sources stay.
mkdir "$WORK/tree"
ln -s "$SOURCE/scripts" "$WORK/tree/scripts"
for dir in build build-asan build-fuzz build-aarch64 build-armhf; do
    mkdir -p "$WORK/tree/$dir/bin"
    echo x >"$WORK/tree/$dir/bin/quorvel"
done
ln -s /nonexistent "$WORK/tree/build-armhf/sysroot" # the link into the root cache
make -s -f "$SOURCE/Makefile" -C "$WORK/tree" clean >"$WORK/make-clean.log" 2>&1 || fail "make clean failed: $(cat "$WORK/make-clean.log")"
left="$(cd "$WORK/tree" && find . -mindepth 1 -maxdepth 1 | LC_ALL=C sort | tr '\n' ' ')"
[ "$left" = "./scripts " ] || fail "left after make clean: $left"

echo "clean builds: all checks passed"
