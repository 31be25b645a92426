#!/bin/sh
# The real clock under a real X server (Xvfb) and window manager (openbox):
# the window appears with its caption and is kept above other windows; choices typed
# into it are written beside the executable when the window manager closes it; a
# second start restores them; a termination request saves them too. Started with
# --nuit, the window shows red on black alone; Ctrl+N takes it back to day; the
# look is not kept in the settings file.
#
# usage: e2e_window.sh <path to quorvel>
set -eu

QUORVEL="$1"
WORK="$(mktemp -d)"
XPID=""
WMPID=""
cleanup() {
    [ -n "$WMPID" ] && kill "$WMPID" 2>/dev/null || true
    [ -n "$XPID" ] && kill "$XPID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The program keeps its settings beside itself: run a copy in a folder of our own.
cp "$QUORVEL" "$WORK/quorvel"
SETTINGS="$WORK/config_quorvel.txt"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XPID=$!
for _ in $(seq 100); do
    [ -s "$WORK/display" ] && break
    sleep 0.1
done
[ -s "$WORK/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$WORK/display")"
openbox >"$WORK/openbox.log" 2>&1 &
WMPID=$!
sleep 1

CAPTION="Heure Sidérale / Brannoc"
export QT_QPA_PLATFORM=xcb LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8

window_id() {
    wmctrl -l 2>/dev/null | grep -F "$CAPTION" | awk '{print $1}' | head -n1
}

start_clock() {
    "$WORK/quorvel" "$@" >"$WORK/quorvel.log" 2>&1 &
    APP=$!
    for _ in $(seq 100); do
        WID="$(window_id)"
        [ -n "$WID" ] && return 0
        sleep 0.1
    done
    cat "$WORK/quorvel.log" >&2
    fail "the window did not appear"
}

wait_for_exit() {
    for _ in $(seq 100); do
        kill -0 "$APP" 2>/dev/null || { wait "$APP" || true; return 0; }
        sleep 0.1
    done
    kill -9 "$APP" 2>/dev/null || true
    fail "the program did not end"
}

expect_settings() {
    actual="$(od -An -c "$SETTINGS" | tr -s ' ')"
    expected="$(printf "$1" | od -An -c | tr -s ' ')"
    [ "$actual" = "$expected" ] || fail "settings file: got [$actual], want [$expected]"
}

# --- first run: no settings file; the observer types his choices
start_clock
xprop -id "$WID" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "window not kept above"
sleep 0.5
xdotool windowactivate --sync "$WID" 2>/dev/null || xdotool windowfocus --sync "$WID"
sleep 0.3
# Focus starts on the zone selector; Tab walks summer, degrees, minutes, east/west.
xdotool key --delay 50 ctrl+a
xdotool type --delay 50 "+1"
xdotool key --delay 50 Tab ctrl+a
xdotool type --delay 50 "+1"
xdotool key --delay 50 Tab
xdotool type --delay 50 "2"
xdotool key --delay 50 Tab
xdotool type --delay 50 "20"
xdotool key --delay 50 Tab Down
sleep 0.3
wmctrl -c "$CAPTION"
wait_for_exit
[ -f "$SETTINGS" ] || fail "closing did not write the settings file"
expect_settings '13\r\n1\r\n2\r\n20\r\n1\r\n'

# --- second run: the choices come back and are saved again unchanged
start_clock
sleep 0.5
wmctrl -c "$CAPTION"
wait_for_exit
expect_settings '13\r\n1\r\n2\r\n20\r\n1\r\n'

# --- third run: a termination request (end of the desktop session) saves too
rm -f "$SETTINGS"
start_clock
sleep 0.5
kill -TERM "$APP"
wait_for_exit
[ -f "$SETTINGS" ] || fail "a termination request did not save the settings"
expect_settings '0\r\n0\r\n\r\n\r\n0\r\n'

# --- fourth run: night vision from the command line
# The window's own pixels (the client area, without the window manager's frame, which
# keeps the desktop's colours), as "red green blue" lines.
window_pixels() {
    xwd -silent -id "$WID" | xwdtopnm 2>/dev/null | pnmtoplainpnm | tail -n +4 | tr -s ' \n' '\n\n' |
        grep -v '^$' | paste -d ' ' - - -
}
printf '13\r\n1\r\n2\r\n20\r\n0\r\n' >"$SETTINGS"
start_clock --nuit
sleep 1.5 # the first ticks fill the texts
window_pixels >"$WORK/night.txt"
[ "$(wc -l <"$WORK/night.txt")" -gt 40000 ] || fail "no picture of the night window"
faults="$(awk '$2 != 0 || $3 != 0 || $1 > 200' "$WORK/night.txt" | wc -l)"
[ "$faults" -eq 0 ] || fail "night window: $faults pixels not dim red, e.g. $(awk '$2 != 0 || $3 != 0 || $1 > 200' "$WORK/night.txt" | head -n1)"
awk '$1 >= 190' "$WORK/night.txt" | grep -q . || fail "night window: no bright red display"
xdotool windowactivate --sync "$WID" 2>/dev/null || xdotool windowfocus --sync "$WID"
sleep 0.3
xdotool key --delay 50 ctrl+n
sleep 0.5
window_pixels >"$WORK/day.txt"
awk '$2 > 100 && $3 > 100' "$WORK/day.txt" | grep -q . || fail "Ctrl+N did not bring the day look back"
wmctrl -c "$CAPTION"
wait_for_exit
expect_settings '13\r\n1\r\n2\r\n20\r\n0\r\n'

echo "window end to end: all checks passed"
