#!/bin/sh
# The clock in a Wayland session, under a real compositor (weston, headless, with
# XWayland):
# - with XWayland and no platform chosen, the window opens as an X11 client of
#   XWayland (where a desktop's window manager can keep it above) and says nothing;
# - without XWayland (no DISPLAY) it opens on Wayland itself and says once, in
#   French, that it cannot be kept above there;
# - a platform the observer chose (QT_QPA_PLATFORM, -platform) is kept.
# weston has no keep-above of its own: this proves the platform, not the stacking
# (the openbox test proves that).
#
# usage: e2e_wayland.sh <path to quorvel> [emulator and its arguments]
# In a cross build the clock starts through the emulator (qemu-aarch64 -L <root>),
# and the waits allow for its slower start.
set -eu

QUORVEL="$1"
shift
. "$(dirname "$0")/../scripts/xvfb-session.sh"
begin_end_to_end "$@"
APP=""
trap clean_up_end_to_end EXIT

# The program keeps its settings beside itself: run a copy in a folder of our own.
cp "$QUORVEL" "$WORK/quorvel"
# The command that starts it (mktemp's folder has no spaces).
# No gpsd of the machine's own ever reaches the check.
CLOCK="$EMULATOR $WORK/quorvel --gpsd=aucun"

# weston wants a runtime folder of its own, private to its user.
mkdir -m 0700 "$WORK/runtime"
export XDG_RUNTIME_DIR="$WORK/runtime"
SOCKET="quorvel-test"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
weston --backend=headless-backend.so --xwayland --socket="$SOCKET" --idle-time=0 \
    --log="$WORK/weston.log" >/dev/null 2>&1 &
WESTON=$!
HELPER_PIDS="$WESTON"
XDISPLAY=""
for _ in $(seq 100); do
    XDISPLAY="$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$WORK/weston.log" 2>/dev/null | head -n1)"
    [ -n "$XDISPLAY" ] && [ -S "$XDG_RUNTIME_DIR/$SOCKET" ] && break
    sleep 0.1
done
[ -n "$XDISPLAY" ] || { tail -n 20 "$WORK/weston.log" >&2; fail "weston did not start with XWayland"; }

# A desktop's Wayland session as Qt sees it.
export WAYLAND_DISPLAY="$SOCKET" XDG_SESSION_TYPE=wayland LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8
# Wayland clients started from here log the requests they send: a window the clock
# opens on Wayland shows there as an xdg_toplevel with its caption.
export WAYLAND_DEBUG=client
CAPTION="Heure Sidérale / Brannoc"
NOTICE="quorvel : la fenêtre s'ouvre sous Wayland, qui ne permet pas de la garder au-dessus des autres fenêtres."

# The clock's window among XWayland's windows.
x11_window() {
    DISPLAY="$XDISPLAY" LC_ALL=C.UTF-8 xwininfo -root -tree 2>/dev/null | grep -F "\"$CAPTION\"" | head -n1
}

# start <log> [env options and variables] <program> [arguments]: the clock in the
# background; the Wayland requests it sends go to the log.
start() {
    log="$1"
    shift
    env "$@" >"$WORK/$log" 2>&1 &
    APP=$!
}

stop() {
    kill -TERM "$APP" 2>/dev/null || true
    wait_for_end "$APP" || { kill -9 "$APP" 2>/dev/null; fail "the program did not end on a termination request"; }
    wait "$APP" || true
    APP=""
}

# Waits until the window has asked Wayland for a top-level window with its caption.
expect_wayland_window() {
    for _ in $(seq "$PATIENCE"); do
        grep -aq "xdg_toplevel@[0-9]*\.set_title(\"$CAPTION\")" "$WORK/$1" && return 0
        kill -0 "$APP" 2>/dev/null || { tail -n 20 "$WORK/$1" >&2; fail "$2: the program ended"; }
        sleep 0.1
    done
    tail -n 20 "$WORK/$1" >&2
    fail "$2: no Wayland window"
}

notices() {
    grep -cxF "$NOTICE" "$WORK/$1" || true
}

# --- XWayland reachable, no platform chosen: an X11 client of XWayland
export DISPLAY="$XDISPLAY"
# shellcheck disable=SC2086 # CLOCK: the emulator's words and the program
start xcb.log $CLOCK
for _ in $(seq "$PATIENCE"); do
    [ -n "$(x11_window)" ] && break
    kill -0 "$APP" 2>/dev/null || { tail -n 20 "$WORK/xcb.log" >&2; fail "with XWayland: the program ended"; }
    sleep 0.1
done
[ -n "$(x11_window)" ] || { tail -n 20 "$WORK/xcb.log" >&2; fail "with XWayland: the window is not an X11 window"; }
# The window's class names the program: it is the clock's, not another client's.
x11_window | grep -qF '("quorvel" ' || fail "with XWayland: the window's class is not quorvel's"
grep -aq 'xdg_toplevel' "$WORK/xcb.log" && fail "with XWayland: the window also went to Wayland"
stop
[ "$(notices xcb.log)" = 0 ] || fail "with XWayland: the window said it cannot be kept above"

# --- no XWayland: a Wayland window, and the notice exactly once
# shellcheck disable=SC2086
start native.log -u DISPLAY $CLOCK
expect_wayland_window native.log "without XWayland"
sleep 0.5
[ -z "$(x11_window)" ] || fail "without XWayland: a window appeared on the X server"
stop
[ "$(notices native.log)" = 1 ] || { tail -n 20 "$WORK/native.log" >&2; fail "without XWayland: the notice was not said exactly once"; }

# --- the observer's choice of platform is kept, with XWayland reachable
# shellcheck disable=SC2086
start variable.log QT_QPA_PLATFORM=wayland $CLOCK
expect_wayland_window variable.log "QT_QPA_PLATFORM=wayland"
sleep 0.5
[ -z "$(x11_window)" ] || fail "QT_QPA_PLATFORM=wayland: the window went to the X server"
stop
[ "$(notices variable.log)" = 1 ] || fail "QT_QPA_PLATFORM=wayland: the notice was not said exactly once"

# shellcheck disable=SC2086
start argument.log $CLOCK -platform wayland
expect_wayland_window argument.log "-platform wayland"
sleep 0.5
[ -z "$(x11_window)" ] || fail "-platform wayland: the window went to the X server"
stop
[ "$(notices argument.log)" = 1 ] || fail "-platform wayland: the notice was not said exactly once"

echo "Wayland end to end: all checks passed"
