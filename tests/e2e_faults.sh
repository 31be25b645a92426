#!/bin/sh
# The clock started as launchers and testers start it, when things go wrong around it:
# standard descriptors closed, SIGPIPE, a display that does not answer, a frozen
# running window, the X server dying or stopping seconds after a choice was typed, a
# rendezvous folder planted by another user, and the tool asked for "auto" in year 1.
# Each case checks what the observer keeps (the settings file's bytes) and what they
# are told (the message and the exit status).
#
# usage: e2e_faults.sh <path to quorvel> <path to quorvel-tick>
set -eu

QUORVEL="$1"
TICK="$2"
. "$(cd "$(dirname "$0")" && pwd)/../scripts/xvfb-session.sh" # start_xvfb, fail
WORK="$(mktemp -d)"
XPID=""
APP=""
cleanup() {
    [ -n "$APP" ] && kill -9 "$APP" 2>/dev/null || true
    [ -n "$XPID" ] && kill -9 "$XPID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

cp "$QUORVEL" "$WORK/quorvel"
cp "$TICK" "$WORK/quorvel-tick"
SETTINGS="$WORK/config_quorvel.txt"
# A rendezvous folder of this run's own, so that no other clock of the machine answers.
mkdir -m 0700 "$WORK/runtime"
# TZ=UTC: a first start opens on the computer's zone, here "+0" (item 12).
export XDG_RUNTIME_DIR="$WORK/runtime" LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8 TZ=UTC

# waits up to $2 tenths of a second for process $1 to end; its status in STATUS
wait_end() {
    for _ in $(seq "$2"); do
        if ! kill -0 "$1" 2>/dev/null; then
            STATUS=0
            wait "$1" || STATUS=$?
            return 0
        fi
        sleep 0.1
    done
    return 1
}

listening() {
    grep -q "$XDG_RUNTIME_DIR/quorvel-" /proc/net/unix
}

wait_listening() {
    for _ in $(seq 300); do
        listening && return 0
        sleep 0.1
    done
    fail "$1: the window does not listen"
}

expect_settings() {
    actual="$(od -An -c "$SETTINGS" | tr -s ' ')"
    expected="$(printf "$1" | od -An -c | tr -s ' ')"
    [ "$actual" = "$expected" ] || fail "$2: settings file: got [$actual], want [$expected]"
}

# --- closed standard descriptors (offscreen platform: no display needed)
# With 2 closed, a Qt warning (here: QStandardPaths on an unset XDG_RUNTIME_DIR) used
# to go into the termination socket and close the window. With 0, 1 and 2 closed,
# the window opens and a termination request still ends it, saving.
for closing in "2>&-" "0<&- 1>&- 2>&-"; do
    rm -f "$SETTINGS"
    eval "env -u XDG_RUNTIME_DIR TZ=UTC QT_QPA_PLATFORM=offscreen HOME=$WORK/runtime \"$WORK/quorvel\" --gpsd=aucun $closing &"
    APP=$!
    sleep 3
    kill -0 "$APP" 2>/dev/null || fail "[$closing] the window ended by itself"
    kill -TERM "$APP"
    wait_end "$APP" 150 || fail "[$closing] a termination request does not end the window"
    [ "$STATUS" -eq 0 ] || fail "[$closing] exit status $STATUS"
    # A first start under UTC: zone "+0" (item 12), summer "+0".
    expect_settings "12\r\n0\r\n\r\n\r\n0\r\n" "[$closing]"
    APP=""
done

# --- SIGPIPE is ignored from the start: a standard error whose reader has gone
# cannot end the window at its next warning.
QT_QPA_PLATFORM=offscreen "$WORK/quorvel" --gpsd=aucun 2>&1 | true &
sleep 2
PID="$(pgrep -n -f "^$WORK/quorvel --gpsd=aucun$" || true)"
[ -n "$PID" ] || fail "SIGPIPE: the window ended with its pipe's reader"
IGNORED="$(awk '/^SigIgn:/ {print $2}' "/proc/$PID/status")"
[ $(( 0x$IGNORED >> 12 & 1 )) -eq 1 ] || fail "SIGPIPE is not ignored (SigIgn $IGNORED)"
kill -TERM "$PID"
for _ in $(seq 50); do kill -0 "$PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$PID" 2>/dev/null && fail "SIGPIPE case: the window does not end"
wait || true

# --- a display or platform that cannot start, named on the command line or in the
# environment: French, status 2, never Qt's abort (134) nor its English
# A display number nobody serves, and an X server that answers.
DEAD=77
while [ -e "/tmp/.X11-unix/X$DEAD" ] || [ -e "/tmp/.X$DEAD-lock" ]; do DEAD=$((DEAD + 1)); done
DEAD=":$DEAD"
start_xvfb "$WORK" || fail "no display: Xvfb did not start"
XPID="$XVFB_PID"
ADVICE="Lancez l'horloge depuis le bureau ; dans un terminal, quorvel-tick donne les mêmes textes."
# variables | arguments | what the observer is told first
while IFS='|' read -r variables arguments said; do
    rm -f "$SETTINGS"
    said="${said# }"
    STATUS=0
    # shellcheck disable=SC2086 # the row's variables and arguments: words
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $variables "$WORK/quorvel" --gpsd=aucun $arguments \
        >"$WORK/out" 2>"$WORK/err" || STATUS=$?
    [ "$STATUS" -eq 2 ] || fail "[$variables$arguments] exit status $STATUS: $(cat "$WORK/err")"
    printf '%s\n%s\n' "$said" "$ADVICE" >"$WORK/want"
    cmp -s "$WORK/err" "$WORK/want" || { cat "$WORK/err" >&2; fail "[$variables$arguments] message"; }
    [ ! -s "$WORK/out" ] || fail "[$variables$arguments] something on the standard output"
    [ ! -e "$SETTINGS" ] || fail "[$variables$arguments] a settings file was written"
done <<ROWS
| -display $DEAD | quorvel : l'affichage graphique « $DEAD » ne répond pas (aucun serveur X ne l'accepte).
DISPLAY=$DEAD | -platform xcb | quorvel : l'affichage graphique « $DEAD » ne répond pas (aucun serveur X ne l'accepte).
DISPLAY=$XVFB_DISPLAY | -display $DEAD | quorvel : l'affichage graphique « $DEAD » ne répond pas (aucun serveur X ne l'accepte).
DISPLAY=$XVFB_DISPLAY QT_QPA_PLATFORM=wayland | | quorvel : l'affichage Wayland « wayland-0 » ne répond pas (aucun compositeur ne l'accepte).
DISPLAY=$DEAD | | quorvel : l'affichage graphique « $DEAD » ne répond pas (aucun serveur X ne l'accepte).
ROWS
# Waited for: a server that ends after the next one has started removes its socket.
kill "$XPID"
wait "$XPID" 2>/dev/null || true
XPID=""

# --- an X server that starts over when its last client leaves (an X server's
# default; here -terminate: it ends), whose first client is the clock: the clock's
# check of the display keeps its connection until Qt holds its own, or Qt's
# connection comes as the server goes. Nothing else connects before the window
# listens for later starts.
start_xvfb "$WORK" 1280x1024x24 -terminate || fail "last client: Xvfb did not start"
XPID="$XVFB_PID"
DISPLAY="$XVFB_DISPLAY" QT_QPA_PLATFORM=xcb "$WORK/quorvel" --gpsd=aucun 2>"$WORK/err" &
APP=$!
for _ in $(seq 300); do
    listening && break
    kill -0 "$APP" 2>/dev/null || fail "last client: the window ended: $(cat "$WORK/err")"
    sleep 0.1
done
listening || fail "last client: the window does not listen"
# Qt holds its connection: from here a client of the test's own may come and go.
timeout 30 env DISPLAY="$XVFB_DISPLAY" xdotool search --sync --name "Heure Sid" >/dev/null \
    || fail "last client: no window: $(cat "$WORK/err")"
kill -TERM "$APP"
wait_end "$APP" 150 || fail "last client: the window does not end"
APP=""
kill "$XPID" 2>/dev/null || true
wait "$XPID" 2>/dev/null || true
XPID=""

# --- a frozen running window: a start says so (its pid), exit 3, no second window;
# a termination request ends a start that waits for it at once.
QT_QPA_PLATFORM=offscreen "$WORK/quorvel" --gpsd=aucun 2>/dev/null &
APP=$!
wait_listening "frozen"
kill -STOP "$APP"
STATUS=0
QT_QPA_PLATFORM=offscreen timeout 10 "$WORK/quorvel" --gpsd=aucun >"$WORK/out" 2>"$WORK/err" || STATUS=$?
[ "$STATUS" -eq 3 ] || fail "frozen: a second start ended with $STATUS"
printf 'quorvel : L%shorloge déjà ouverte (processus %s) ne répond pas ; aucune autre fenêtre n%sa été ouverte.\n' "'" "$APP" "'" >"$WORK/want"
cmp -s "$WORK/err" "$WORK/want" || { cat "$WORK/err" >&2; fail "frozen: message"; }
QT_QPA_PLATFORM=offscreen "$WORK/quorvel" --gpsd=aucun 2>/dev/null &
WAITING=$!
sleep 0.5
kill -TERM "$WAITING"
wait_end "$WAITING" 8 || fail "frozen: a start waiting for the frozen window does not end on SIGTERM"
kill -CONT "$APP"
kill -TERM "$APP"
wait_end "$APP" 150 || fail "frozen: the window does not end once thawed"
APP=""

# An X server of this run's own (its display in XDISPLAY, its pid in XPID) and the
# clock on it, focused, its window found.
start_clock_on_own_x() {
    start_xvfb "$WORK" || fail "$1: Xvfb did not start"
    XPID="$XVFB_PID"
    XDISPLAY="$XVFB_DISPLAY"
    DISPLAY="$XDISPLAY" QT_QPA_PLATFORM=xcb "$WORK/quorvel" --gpsd=aucun 2>"$WORK/err" &
    APP=$!
    WID=""
    for _ in $(seq 300); do
        WID="$(DISPLAY="$XDISPLAY" xdotool search --name "Heure Sid" 2>/dev/null | head -n1 || true)"
        [ -n "$WID" ] && break
        sleep 0.1
    done
    [ -n "$WID" ] || fail "$1: the window did not appear: $(cat "$WORK/err")"
    sleep 0.5
    DISPLAY="$XDISPLAY" xdotool windowfocus --sync "$WID" 2>/dev/null || true
    sleep 0.3
}

# --- the X server dies a moment after a choice is typed: the choice is saved
rm -f "$SETTINGS"
start_clock_on_own_x "X death"
# Focus starts on the zone selector; Tab walks summer, degrees.
export DISPLAY="$XDISPLAY"
xdotool key --delay 30 ctrl+a
xdotool type --delay 30 "+1"
xdotool key --delay 30 Tab ctrl+a
xdotool type --delay 30 "+1"
xdotool key --delay 30 Tab
xdotool type --delay 30 "7"
unset DISPLAY
kill -9 "$XPID"
XPID=""
wait_end "$APP" 150 || fail "X death: the window does not end with its server"
APP=""
expect_settings "13\r\n1\r\n7\r\n\r\n0\r\n" "X death"

# --- the display stops answering a moment after a choice is typed (its server
# stopped): the window, blocked on it, cannot save, and the choice is written all the
# same within a few seconds, while the server is still stopped; once it answers again
# the window goes on, and a termination request ends it with the choice kept.
rm -f "$SETTINGS"
start_clock_on_own_x "frozen display"
DISPLAY="$XDISPLAY" xdotool key --delay 30 ctrl+a
DISPLAY="$XDISPLAY" xdotool type --delay 30 "+2"
sleep 0.2
kill -STOP "$XPID"
for _ in $(seq 200); do
    [ -s "$SETTINGS" ] && break
    sleep 0.1
done
[ -s "$SETTINGS" ] || fail "frozen display: the choice was not written while the server was stopped"
expect_settings "14\r\n0\r\n\r\n\r\n0\r\n" "frozen display"
kill -CONT "$XPID"
sleep 1
kill -0 "$APP" 2>/dev/null || fail "frozen display: the window did not go on once the server answered"
kill -TERM "$APP"
wait_end "$APP" 150 || fail "frozen display: the window does not end on a termination request"
APP=""
[ "$STATUS" -eq 0 ] || fail "frozen display: status $STATUS"
expect_settings "14\r\n0\r\n\r\n\r\n0\r\n" "frozen display, after the end"
kill -9 "$XPID"
XPID=""

# --- without XDG_RUNTIME_DIR, a folder that another user made first in the shared
# temporary folder is not ours and not used: the rendezvous goes to the user's own
# ~/.local/state/quorvel (0700), and one window per settings file holds: a second
# start hands over and ends.
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
    chmod 0755 "$WORK"
    mkdir -p "$WORK/tmp" "$WORK/home"
    chmod 1777 "$WORK/tmp"
    setpriv --reuid=nobody --regid=nogroup --clear-groups mkdir -m 0700 "$WORK/tmp/quorvel-0"
    env -u XDG_RUNTIME_DIR TMPDIR="$WORK/tmp" HOME="$WORK/home" QT_QPA_PLATFORM=offscreen \
        "$WORK/quorvel" --gpsd=aucun 2>"$WORK/err" &
    APP=$!
    for _ in $(seq 100); do
        grep -q "$WORK/home/.local/state/quorvel/quorvel-" /proc/net/unix && break
        sleep 0.1
    done
    kill -0 "$APP" 2>/dev/null || fail "planted folder: the window did not open"
    grep -q "$WORK/home/.local/state/quorvel/quorvel-" /proc/net/unix \
        || fail "planted folder: no rendezvous in ~/.local/state/quorvel: $(cat "$WORK/err")"
    [ "$(stat -c %a "$WORK/home/.local/state/quorvel")" = 700 ] || fail "planted folder: the state folder is open"
    ! grep -q "aucun dossier privé" "$WORK/err" || fail "planted folder: no private folder found"
    STATUS=0
    env -u XDG_RUNTIME_DIR TMPDIR="$WORK/tmp" HOME="$WORK/home" QT_QPA_PLATFORM=offscreen timeout 20 \
        "$WORK/quorvel" --gpsd=aucun 2>"$WORK/err2" || STATUS=$?
    [ "$STATUS" -eq 0 ] || fail "planted folder: the second start did not hand over (status $STATUS)"
    kill -0 "$APP" 2>/dev/null || fail "planted folder: the first window ended"
    [ -z "$(ls -A "$WORK/tmp/quorvel-0" 2>/dev/null || true)" ] || fail "planted folder: something was put in it"
    kill -TERM "$APP"
    wait_end "$APP" 150 || fail "planted folder: the window does not end"
    APP=""
else
    echo "SKIP: the planted rendezvous needs the superuser and the user nobody"
fi

# --- the tool asked for auto near year 1 ends at once, in French
STATUS=0
TZ="EST5EDT,M3.2.0/2,M11.1.0/2" timeout 10 "$WORK/quorvel-tick" --at=0001-06-01T12:00:00 --zone=auto \
    --summer=auto >"$WORK/out" 2>"$WORK/err" || STATUS=$?
[ "$STATUS" -eq 2 ] || fail "year 1: exit status $STATUS"
grep -q "^quorvel-tick : « auto » ne vaut qu'à partir de 1900" "$WORK/err" || fail "year 1: message"
[ ! -s "$WORK/out" ] || fail "year 1: something on the standard output"

echo "e2e_faults: all passed"
