#!/bin/sh
# Runs a test program as the user nobody when started by the superuser (permission
# checks that the superuser passes only show for someone else), else as it is. The
# program's temporary files go to a folder that user may write.
# usage: as_ordinary_user.sh <program> [arguments]
set -eu
if [ "$(id -u)" -ne 0 ]; then
    exec "$@"
fi
id nobody >/dev/null 2>&1 || { echo "SKIP: no user nobody"; exit 0; }
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
chmod 1777 "$WORK"
cp "$1" "$WORK/program"
chmod 0755 "$WORK/program"
shift
TMPDIR="$WORK" HOME="$WORK" setpriv --reuid=nobody --regid=nogroup --clear-groups "$WORK/program" "$@"
