#!/bin/sh
# The real clock under a real X server (Xvfb) and window manager (openbox):
# the window appears with its caption and is kept above other windows; choices typed
# into it are written beside the executable when the window manager closes it, and
# within two seconds without closing (kill -9 then loses nothing); a second start
# restores them; a termination request saves them too. One window per
# settings file: a start while it runs brings it to the front and ends with status 0,
# and a killed run does not block the next. A storm of termination signals during a
# long load ends the run and saves. Without a display the program says so in French. Started with
# --nuit, the window shows red on black alone, also on a desktop scaled by 200 %
# with its tips, lists and error box; Ctrl+moins dims it and Ctrl+plus brightens it;
# Ctrl+N takes it back to day; the look is not kept in the settings file.
#
# usage: e2e_window.sh <path to quorvel> <path to signal_storm> [emulator and its arguments]
# In a cross build both programs start through the emulator (qemu-aarch64 -L <root>),
# and the waits allow for their slower start.
set -eu

QUORVEL="$1"
STORM="$2"
shift 2
. "$(dirname "$0")/../scripts/xvfb-session.sh"
begin_end_to_end "$@"
APP=""
OTHER=""
HELPER_PIDS=""
trap clean_up_end_to_end EXIT

# The program keeps its settings beside itself: run a copy in a folder of our own.
cp "$QUORVEL" "$WORK/quorvel"
SETTINGS="$WORK/config_quorvel.txt"

start_xvfb_session "$WORK" || fail "Xvfb did not start"

CAPTION="Heure Sidérale / Brannoc"
export QT_QPA_PLATFORM=xcb LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8

start_clock() {
    # shellcheck disable=SC2086 # the emulator's words, split
    $EMULATOR "$WORK/quorvel" --gpsd=aucun "$@" >"$WORK/quorvel.log" 2>&1 &
    APP=$!
    WID="$(wait_for_window "$CAPTION")" && return 0
    cat "$WORK/quorvel.log" >&2
    fail "the window did not appear"
}

# The night error box of the run (a window titled "quorvel"), in BOX: waited for as
# long as a window is (PATIENCE; under qemu Qt's start alone takes seconds). From the
# moment the window manager lists it, none of its pixels may be anything but black or
# dim red: framed before Qt has painted it (seconds under qemu, or on a slow board),
# it must not show the frame's title colours (first grab in $1). Then waited for until
# painted (some bright red), as long again.
wait_for_night_box() {
    for _ in $(seq "$PATIENCE"); do
        BOX="$(wmctrl -l | awk 'NF == 4 && $4 == "quorvel" {print $1}' | head -n1)"
        [ -n "$BOX" ] && break
        sleep 0.1
    done
    [ -n "$BOX" ] || return 1
    window_pixels "$BOX" >"$1"
    faults="$(awk '$2 != 0 || $3 != 0 || $1 > 200' "$1" | wc -l)"
    [ "$faults" -eq 0 ] || fail "night error box as it appears: $faults pixels not dim red, e.g. $(awk '$2 != 0 || $3 != 0 || $1 > 200' "$1" | head -n1)"
    for _ in $(seq "$PATIENCE"); do
        window_pixels "$BOX" >"$1"
        awk '$1 >= 190' "$1" | grep -q . && return 0
        sleep 0.1
    done
    return 0 # expect_night says what is missing
}

# waits up to $1 tenths of a second (default 10 s)
wait_for_exit() {
    wait_for_end "$APP" "${1:-$PATIENCE}" || { kill -9 "$APP" 2>/dev/null || true; fail "the program did not end"; }
    wait "$APP" || true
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

# The first start opens on the computer's zone and summer time at that instant: the
# next two runs start without a file under a zone each. The summer item is 1 while
# that zone is on summer time today.
summer_item() {
    case "$(TZ="$1" date +%z)" in
    "$2") echo 1 ;;
    *) echo 0 ;;
    esac
}
SAVED_TZ="${TZ-}"

# --- third run: a termination request (end of the desktop session) saves too; the
# first start under Europe/Paris opens on "+1"
rm -f "$SETTINGS"
export TZ=Europe/Paris
start_clock
sleep 0.5
kill -TERM "$APP"
wait_for_exit
[ -f "$SETTINGS" ] || fail "a termination request did not save the settings"
expect_settings "13\\r\\n$(summer_item Europe/Paris +0200)\\r\\n\\r\\n\\r\\n0\\r\\n"

# --- a choice typed reaches the file within two seconds, without closing, and a run
# killed outright (the power lost, kill -9) keeps it: the next start shows it; the
# first start under America/New_York opens on "-5"
rm -f "$SETTINGS"
export TZ=America/New_York
NEW_YORK="7\\r\\n$(summer_item America/New_York -0400)"
start_clock
sleep 0.5
xdotool windowactivate --sync "$WID" 2>/dev/null || xdotool windowfocus --sync "$WID"
sleep 0.3
xdotool key --delay 50 Tab Tab # zone selector -> summer -> degrees
xdotool type --delay 50 "45"
saved=""
for _ in $(seq $((20 * SLOWER))); do
    if [ -f "$SETTINGS" ]; then
        saved=yes
        break
    fi
    sleep 0.1
done
[ -n "$saved" ] || fail "a typed choice did not reach the file within two seconds"
expect_settings "$NEW_YORK\\r\\n45\\r\\n\\r\\n0\\r\\n"
kill -0 "$APP" 2>/dev/null || fail "the window ended"
kill -9 "$APP"
wait "$APP" 2>/dev/null || true
expect_settings "$NEW_YORK\\r\\n45\\r\\n\\r\\n0\\r\\n"
start_clock
sleep 0.5
wmctrl -c "$CAPTION"
wait_for_exit
expect_settings "$NEW_YORK\\r\\n45\\r\\n\\r\\n0\\r\\n" # loaded 45, saved what it showed
if [ -n "$SAVED_TZ" ]; then export TZ="$SAVED_TZ"; else unset TZ; fi

# --- a second start while the window runs: one window, status 0, and the first
# window, minimised or only without the focus, comes back to the front
rm -f "$SETTINGS"
start_clock
FIRST="$APP"
xmessage -name autre "autre fenêtre" >/dev/null 2>&1 &
OTHER=$!
HELPER_PIDS="$OTHER"
for _ in $(seq 100); do
    OTHER_WID="$(xdotool search --onlyvisible --classname autre 2>/dev/null | head -n1)"
    [ -n "$OTHER_WID" ] && break
    sleep 0.1
done
[ -n "$OTHER_WID" ] || fail "the other window did not appear"
is_active() {
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$(printf %d "$WID")" ]
}
is_hidden() {
    xprop -id "$WID" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN
}
# once minimised, once only left without the focus
for minimise in yes no; do
    [ "$minimise" = yes ] && xdotool windowminimize "$WID"
    xdotool windowactivate "$OTHER_WID" 2>/dev/null || true
    sleep 0.3
    [ "$minimise" = no ] || is_hidden || fail "the clock was not minimised for the test"
    is_active && fail "the clock still had the focus for the test"
    status=0
    # shellcheck disable=SC2086 # the emulator's words, split
    timeout $((10 * SLOWER)) $EMULATOR "$WORK/quorvel" --gpsd=aucun >"$WORK/second.log" 2>&1 || status=$?
    [ "$status" -eq 0 ] || { cat "$WORK/second.log" >&2; fail "a second start ended with status $status"; }
    [ "$(wmctrl -l | grep -cF "$CAPTION")" -eq 1 ] || fail "a second start left $(wmctrl -l | grep -cF "$CAPTION") windows"
    kill -0 "$FIRST" 2>/dev/null || fail "the first window ended"
    front=""
    for _ in $(seq $((50 * SLOWER))); do
        if is_active && ! is_hidden; then
            front=yes
            break
        fi
        sleep 0.1
    done
    [ -n "$front" ] || fail "the first window did not come to the front (minimised: $minimise)"
done
kill "$OTHER" 2>/dev/null || true
OTHER=""
HELPER_PIDS=""

# --- a killed run leaves nothing that stops the next start
kill -9 "$APP"
wait "$APP" 2>/dev/null || true
start_clock
kill -0 "$APP" 2>/dev/null || fail "the start after a killed run ended"
wmctrl -c "$CAPTION"
wait_for_exit

# --- 2000 termination requests while the window reads a settings file whose first
# line is 300 MB long (a hole of NUL bytes: no disk): the run ends and saves. Each
# request is sent once the last has reached the program (requests of one kind do not
# queue), so that the program's handler runs 2000 times, in whichever of its threads.
rm -f "$SETTINGS"
printf '\r\n1\r\n2\r\n20\r\n0\r\n' | dd of="$SETTINGS" bs=1 seek=300000000 2>/dev/null
# shellcheck disable=SC2086 # the emulator's words, split
$EMULATOR "$WORK/quorvel" --gpsd=aucun >"$WORK/quorvel.log" 2>&1 &
APP=$!
loading() {
    for fd in /proc/"$APP"/fd/*; do
        [ "$(readlink "$fd" 2>/dev/null)" = "$SETTINGS" ] && return 0
    done
    return 1
}
for _ in $(seq $((1000 * SLOWER))); do
    loading && break
    sleep 0.01
done
loading || fail "the long load was not seen"
# shellcheck disable=SC2086 # the emulator's words, split
delivered="$($EMULATOR "$STORM" "$APP" 2000)" || fail "the program stopped taking termination requests after $delivered"
loading || fail "the load ended before the storm did: the test no longer tests a busy load"
wait_for_exit $((600 * SLOWER))
expect_settings '0\r\n1\r\n2\r\n20\r\n0\r\n'

# --- no display: a French message and status 2, from a terminal with none
for variables in "-u DISPLAY" "DISPLAY="; do
    status=0
    # shellcheck disable=SC2086
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $variables $EMULATOR "$WORK/quorvel" --gpsd=aucun >"$WORK/nodisplay.out" 2>"$WORK/nodisplay.err" ||
        status=$?
    [ "$status" -eq 2 ] || fail "without a display ($variables): status $status"
    grep -q "aucun affichage graphique trouvé" "$WORK/nodisplay.err" || fail "without a display: $(cat "$WORK/nodisplay.err")"
    [ ! -s "$WORK/nodisplay.out" ] || fail "without a display: something on stdout"
done

# --- night vision from the command line, with a settings file to report
# A window's own pixels (the client area, without the window manager's frame, which
# keeps the desktop's colours), as "red green blue" lines.
# xwdtopnm may write 16 bits a channel: brought to 8.
window_pixels() {
    xwd -silent -id "$1" | xwdtopnm 2>/dev/null | pnmdepth 255 | pnmtoplainpnm | tail -n +4 |
        tr -s ' \n' '\n\n' | grep -v '^$' | paste -d ' ' - - -
}
# expect_night <pixels file> <what>: every pixel red, none brighter than 200, some of
# them bright.
expect_night() {
    faults="$(awk '$2 != 0 || $3 != 0 || $1 > 200' "$1" | wc -l)"
    [ "$faults" -eq 0 ] || fail "$2: $faults pixels not dim red, e.g. $(awk '$2 != 0 || $3 != 0 || $1 > 200' "$1" | head -n1)"
    awk '$1 >= 190' "$1" | grep -q . || fail "$2: nothing bright red"
}
printf '13\r\n1\r\n2\r\n20\r\nabc\r\n' >"$SETTINGS"
start_clock --nuit
# The first ticks fill the texts, then the report of the fifth line opens.
wait_for_night_box "$WORK/box.txt" || fail "no error box for the bad fifth line"
# The desktop's button icons and the style's stop sign are coloured pictures.
[ "$(wc -l <"$WORK/box.txt")" -gt 10000 ] || fail "no picture of the night error box"
expect_night "$WORK/box.txt" "night error box"
xdotool windowactivate --sync "$BOX" 2>/dev/null || xdotool windowfocus --sync "$BOX"
xdotool key --delay 50 Return
sleep 0.5
window_pixels "$WID" >"$WORK/night.txt"
[ "$(wc -l <"$WORK/night.txt")" -gt 40000 ] || fail "no picture of the night window"
expect_night "$WORK/night.txt" "night window"
xdotool windowactivate --sync "$WID" 2>/dev/null || xdotool windowfocus --sync "$WID"
sleep 0.3
xdotool key --delay 50 ctrl+n
# Up to ten seconds for the day look: through the emulator the repaint takes its time.
day=""
for _ in $(seq 20); do
    sleep 0.5
    window_pixels "$WID" >"$WORK/day.txt"
    if awk '$2 > 100 && $3 > 100' "$WORK/day.txt" | grep -q .; then
        day=yes
        break
    fi
done
[ -n "$day" ] || fail "Ctrl+N did not bring the day look back"
wmctrl -c "$CAPTION"
wait_for_exit
expect_settings '13\r\n1\r\n2\r\n20\r\n0\r\n'

# --- night vision on a desktop scaled by 200 %: every window of ours that shows
# (the error box, the window with the caret in the zone selector, the sidereal
# time's tip, the zone selector's list) red alone, as the X server holds them. With
# the zone "+1" the caret falls on half a pixel: Qt's own left a white column there.
# brightest_red <pixels file>: the brightest pure red in it (0 when none).
brightest_red() {
    awk 'BEGIN { m = 0 } $2 == 0 && $3 == 0 && $1 > m { m = $1 } END { print m }' "$1"
}
# wait_for_brightest <red>: grabs the clock (into dimmed.txt) until its brightest
# red is <red>, for up to ten seconds: the keys take their time through an emulator
# or on a loaded machine.
wait_for_brightest() {
    for _ in $(seq 20); do
        window_pixels "$WID" >"$WORK/dimmed.txt"
        [ "$(brightest_red "$WORK/dimmed.txt")" -eq "$1" ] && return 0
        sleep 0.5
    done
    return 1
}
# wait_for_windows <n>: up to ten seconds for <n> visible windows of the run.
wait_for_windows() {
    for _ in $(seq 20); do
        [ "$(xdotool search --onlyvisible --pid "$APP" 2>/dev/null | wc -l)" -ge "$1" ] && return 0
        sleep 0.5
    done
    return 1
}
# expect_all_night <what> <how many windows at least>: every visible window of the
# run (a tip and a list are windows of their own, over the clock's).
expect_all_night() {
    seen=0
    for id in $(xdotool search --onlyvisible --pid "$APP" 2>/dev/null); do
        window_pixels "$id" >"$WORK/scaled.txt"
        [ "$(wc -l <"$WORK/scaled.txt")" -gt 1000 ] || continue
        faults="$(awk '$2 != 0 || $3 != 0 || $1 > 200' "$WORK/scaled.txt" | wc -l)"
        [ "$faults" -eq 0 ] || fail "$1 at 200 %, window $id: $faults pixels not dim red, e.g. $(awk '$2 != 0 || $3 != 0 || $1 > 200' "$WORK/scaled.txt" | head -n1)"
        seen=$((seen + 1))
    done
    [ "$seen" -ge "$2" ] || fail "$1 at 200 %: $seen windows seen"
}
printf '13\r\n1\r\n2\r\n20\r\nabc\r\n' >"$SETTINGS"
export QT_SCALE_FACTOR=2
start_clock --nuit
unset QT_SCALE_FACTOR # for the programs below, and the next start
# The box's window manager frame lies over the clock: the box alone.
wait_for_night_box "$WORK/box2.txt" || fail "no error box at 200 %"
expect_night "$WORK/box2.txt" "night error box at 200 %"
xdotool windowactivate --sync "$BOX" 2>/dev/null || xdotool windowfocus --sync "$BOX"
xdotool key --delay 50 Return
sleep 0.5
xdotool windowactivate --sync "$WID" 2>/dev/null || xdotool windowfocus --sync "$WID"
sleep 0.5
window_pixels "$WID" >"$WORK/night2.txt"
expect_night "$WORK/night2.txt" "night window at 200 %"
# Ctrl+moins twice: every red at half its shade, the brightest 100; Ctrl+plus twice
# brings the 200 back.
xdotool key --delay 100 ctrl+minus ctrl+minus
wait_for_brightest 100 || true
brightest="$(brightest_red "$WORK/dimmed.txt")"
faults="$(awk '$2 != 0 || $3 != 0' "$WORK/dimmed.txt" | wc -l)"
[ "$brightest" -eq 100 ] && [ "$faults" -eq 0 ] ||
    fail "Ctrl+moins twice: brightest red $brightest, $faults pixels not red"
xdotool key --delay 100 ctrl+plus ctrl+plus
wait_for_brightest 200 || true
expect_night "$WORK/dimmed.txt" "night window at 200 % after Ctrl+plus"
# The pointer at rest on the sidereal time (client pixels: 2 x its place).
xdotool mousemove --window "$WID" 700 58
sleep 0.2
xdotool mousemove --window "$WID" 702 58
sleep 1.5
wait_for_windows 2
expect_all_night "the sidereal time's tip" 2
xdotool mousemove 0 0
sleep 0.5
xdotool windowactivate --sync "$WID" 2>/dev/null || xdotool windowfocus --sync "$WID"
xdotool key --delay 50 F4
sleep 1
wait_for_windows 2
expect_all_night "the zone selector's list" 2
xdotool key --delay 50 Escape
wmctrl -c "$CAPTION"
wait_for_exit
expect_settings '13\r\n1\r\n2\r\n20\r\n0\r\n'

echo "window end to end: all checks passed"
