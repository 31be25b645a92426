#!/bin/sh
# The real window on a small screen: 1280 x 800 at scale 2 (640 x 400 in the window's
# pixels). At its layout's place, 643, 229, it would open almost wholly off screen;
# it must open whole, inside the screen.
#
# usage: e2e_placement.sh <path to quorvel> [emulator and its arguments]
# In a cross build the clock starts through the emulator (qemu-aarch64 -L <root>),
# and the wait allows for its slower start.
set -eu
HERE="$(cd "$(dirname "$0")" && pwd)"
. "$HERE/../scripts/xvfb-session.sh"
QUORVEL="$1"
shift
begin_end_to_end "$@"
APP=""
trap clean_up_end_to_end EXIT
cp "$QUORVEL" "$WORK/quorvel"
start_xvfb_session "$WORK" 1280x800x24
# shellcheck disable=SC2086 # the emulator's words, split
QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 $EMULATOR "$WORK/quorvel" --gpsd=aucun >"$WORK/quorvel.log" 2>&1 &
APP=$!
WID="$(wait_for_window "Heure Sidérale / Brannoc")" || { cat "$WORK/quorvel.log" >&2; echo "FAIL: no window" >&2; exit 1; }
sleep 1.5 # the window is placed once the window manager has framed it
# The frame's outer rectangle, in the screen's pixels.
eval "$(xwininfo -id "$WID" -frame -shape 2>/dev/null | awk '
    /Absolute upper-left X/ {print "X=" $NF} /Absolute upper-left Y/ {print "Y=" $NF}
    /^ *Width:/ {print "W=" $NF} /^ *Height:/ {print "H=" $NF}')"
FRAME="$(xprop -id "$WID" _NET_FRAME_EXTENTS | sed 's/.*= *//; s/,//g')"
set -- $FRAME
LEFT=$((X - $1)); TOP=$((Y - $3)); RIGHT=$((X + W + $2)); BOTTOM=$((Y + H + $4))
echo "frame from $LEFT,$TOP to $RIGHT,$BOTTOM on 1280 x 800"
if [ "$LEFT" -lt 0 ] || [ "$TOP" -lt 0 ] || [ "$RIGHT" -gt 1280 ] || [ "$BOTTOM" -gt 800 ]; then
    echo "FAIL: the window is not wholly on the screen" >&2
    exit 1
fi
echo "placement end to end: the window opens whole on a 1280 x 800 screen at scale 2"
