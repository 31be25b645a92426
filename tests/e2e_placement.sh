#!/bin/sh
# The real window on a small screen: 1280 x 800 at scale 2 (640 x 400 in the window's
# pixels). At its layout's place, 643, 229, it would open almost wholly off screen;
# it must open whole, inside the screen. So must the polar-scope view opened with it:
# no side of the clock has room for it, so it opens below the clock (which moves up to
# make the room), at least 240 px high, and covers none of the clock's warnings (red)
# nor its sidereal time and hour angle.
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
# The zone -7 with 104 deg 59' east under a Paris clock: the zone guard's captions and
# the east/west box's caption are red.
printf '5\r\n0\r\n104\r\n59\r\n0\r\n' >"$WORK/config_quorvel.txt"
TZ=Europe/Paris
export TZ
start_xvfb_session "$WORK" 1280x800x24
# shellcheck disable=SC2086 # the emulator's words, split
QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 $EMULATOR "$WORK/quorvel" --gpsd=aucun >"$WORK/quorvel.log" 2>&1 &
APP=$!
WID="$(wait_for_window "Heure Sidérale / Brannoc")" || { cat "$WORK/quorvel.log" >&2; echo "FAIL: no window" >&2; exit 1; }
sleep 1.5 # the window is placed once the window manager has framed it

# Window $1's client area, in the screen's pixels: X Y W H.
geometry_of() {
    eval "$(xwininfo -id "$1" 2>/dev/null | awk '
        /Absolute upper-left X/ {print "X=" $NF} /Absolute upper-left Y/ {print "Y=" $NF}
        /^ *Width:/ {print "W=" $NF} /^ *Height:/ {print "H=" $NF}')"
}

# The outer rectangle of window $1's frame, in the screen's pixels: LEFT TOP RIGHT BOTTOM.
frame_of() {
    geometry_of "$1"
    # shellcheck disable=SC2046 # the four numbers, split
    set -- $(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= *//; s/,//g')
    LEFT=$((X - $1)); TOP=$((Y - $3)); RIGHT=$((X + W + $2)); BOTTOM=$((Y + H + $4))
}

on_screen() {
    [ "$LEFT" -ge 0 ] && [ "$TOP" -ge 0 ] && [ "$RIGHT" -le 1280 ] && [ "$BOTTOM" -le 800 ]
}

# How many pixels of the warnings' red (#CC0000) the screenshot $1 holds in window
# $2's client area.
warning_red_in() {
    geometry_of "$2"
    convert "$1" -crop "${W}x$H+$X+$Y" +repage -format %c histogram:info:- | awk '/#CC0000/ {sub(":", "", $1); n += $1} END {print n + 0}'
}

frame_of "$WID"
echo "frame from $LEFT,$TOP to $RIGHT,$BOTTOM on 1280 x 800"
on_screen || fail "the window is not wholly on the screen"
echo "placement end to end: the window opens whole on a 1280 x 800 screen at scale 2"
import -window root "$WORK/clock.png"
RED_ALONE="$(warning_red_in "$WORK/clock.png" "$WID")"
echo "the clock alone: $RED_ALONE pixels of its warnings' red"
[ "$RED_ALONE" -ge 300 ] || fail "the clock shows no warning to keep in sight"

# A window manager that frames the window late (a loaded machine): openbox held while
# the clock maps its window and for 2 s after, longer than the clock waits for its
# frame at start. Once framed, the clock must still fit its frame to the layout's
# outer size (486 x 146, 972 x 292 here) wholly on the screen. Natively only: under
# the emulator the clock's own start takes longer than any hold.
if [ -z "$EMULATOR" ]; then
    kill "$APP"
    wait_for_end "$APP" || fail "the clock did not end"
    APP=""
    sleep 2 # openbox stopped while it still starts can lose a map request: let it settle
    trap 'kill -CONT "$OPENBOX_PID" 2>/dev/null; clean_up_end_to_end' EXIT
    kill -STOP "$OPENBOX_PID"
    QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 "$WORK/quorvel" --gpsd=aucun --indi=aucun >"$WORK/quorvel.log" 2>&1 &
    APP=$!
    for _ in $(seq 100); do
        UNFRAMED="$(xwininfo -root -tree | grep -F '"Heure Sidérale / Brannoc"' | awk '{print $1}' | head -n1)"
        [ -n "$UNFRAMED" ] && break
        sleep 0.1
    done
    [ -n "$UNFRAMED" ] || fail "the clock made no window"
    # Not yet framed, it already stands on the screen: placed before it was first shown.
    geometry_of "$UNFRAMED"
    echo "before its frame: client at $X,$Y, ${W} x $H"
    [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + W)) -le 1280 ] && [ $((Y + H)) -le 800 ] \
        || fail "before its frame, the window stands off the screen"
    sleep 2
    kill -CONT "$OPENBOX_PID"
    WID="$(wait_for_window "Heure Sidérale / Brannoc")" || { cat "$WORK/quorvel.log" >&2; fail "no window after a late frame"; }
    fitted=""
    for _ in $(seq 50); do
        frame_of "$WID"
        if on_screen && [ $((RIGHT - LEFT)) -ge 968 ] && [ $((RIGHT - LEFT)) -le 976 ] \
            && [ $((BOTTOM - TOP)) -ge 288 ] && [ $((BOTTOM - TOP)) -le 296 ]; then
            fitted=1
            break
        fi
        sleep 0.1
    done
    echo "framed late: frame from $LEFT,$TOP to $RIGHT,$BOTTOM"
    [ -n "$fitted" ] || fail "framed late, the window is not fitted to 972 x 292 wholly on the screen"
    echo "placement end to end: framed late, the window is fitted and whole"
fi

# quorvel --viseur on the same screen: the view (at least 480 x 480 here) cannot stand
# beside the clock; it must still open wholly on the screen, below the clock, and
# leave in sight the clock's warnings and its sidereal time (blue) and hour angle
# (green), on the right of the clock's client area.
kill "$APP"
wait_for_end "$APP" || fail "the clock did not end"
APP=""
# shellcheck disable=SC2086 # the emulator's words, split
QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 $EMULATOR "$WORK/quorvel" --gpsd=aucun --viseur >"$WORK/quorvel.log" 2>&1 &
APP=$!
WID="$(wait_for_window "Heure Sidérale / Brannoc")" || { cat "$WORK/quorvel.log" >&2; fail "no window"; }
VIEW="$(wait_for_window "Viseur polaire")" || { cat "$WORK/quorvel.log" >&2; fail "no view"; }
sleep "$((SLOWER * 2))"
frame_of "$VIEW"
echo "view from $LEFT,$TOP to $RIGHT,$BOTTOM"
on_screen || fail "the view is not wholly on the screen"
VIEW_TOP="$TOP"
import -window root "$WORK/screen.png"
RED_BESIDE="$(warning_red_in "$WORK/screen.png" "$WID")"
echo "the clock beside the view: $RED_BESIDE pixels of its warnings' red"
[ "$((RED_BESIDE * 100))" -ge "$((RED_ALONE * 95))" ] || fail "the view covers the clock's warnings"
geometry_of "$VIEW"
echo "view's client area $W x $H"
[ "$H" -ge 480 ] || fail "the view's client area is $H pixels high, under 240 at scale 2"
frame_of "$WID"
echo "clock from $LEFT,$TOP to $RIGHT,$BOTTOM"
on_screen || fail "the clock is not wholly on the screen"
[ "$BOTTOM" -le "$VIEW_TOP" ] || fail "the view is not below the clock"
geometry_of "$WID"
DISPLAYS_LEFT=$((X + W * 64 / 100))
convert "$WORK/screen.png" -crop "$((X + W - DISPLAYS_LEFT))x$H+$DISPLAYS_LEFT+$Y" +repage \
    -format %c histogram:info:- >"$WORK/colours"
BLUE="$(awk '/#0000FF/ {sub(":", "", $1); print $1}' "$WORK/colours")"
GREEN="$(awk '/#008000/ {sub(":", "", $1); print $1}' "$WORK/colours")"
echo "right of the clock: ${BLUE:-0} blue and ${GREEN:-0} green pixels"
[ "${BLUE:-0}" -ge 300 ] || fail "the sidereal time is hidden"
[ "${GREEN:-0}" -ge 300 ] || fail "the hour angle is hidden"
echo "placement end to end: the polar-scope view opens whole below the clock, its warnings and displays in sight"
