# Sourced by the scripts that show the real window on an X server of their own (the
# end-to-end tests, the screenshots, the footprint bench): Xvfb on a free display (it
# picks one and says which) with openbox, which frames the window and honours
# keep-above and close requests as a desktop's window manager does.
#
# start_xvfb_session <work folder> [screen]: sets and exports DISPLAY, sets XVFB_PID
#     and OPENBOX_PID; returns non-zero when Xvfb or openbox does not start. The
#     root window is black (-br): a probe that reads an area back before the window
#     paints it sees one colour. openbox keeps out of any desktop session
#     (--sm-disable), and the call returns once it manages the screen (up to 30 s
#     for each; what they said when they do not start).
# start_xvfb <work folder> [screen [Xvfb option...]]: the X server alone, for a
#     script that needs one of its own beside its session (to stop or kill it): sets
#     XVFB_PID and XVFB_DISPLAY (":N"), exports nothing; returns non-zero when it does
#     not start.
# stop_xvfb_session: ends both and waits for them.
# begin_end_to_end [emulator words...]: the end-to-end scripts' common start: sets
#     EMULATOR (the words after the script's own arguments, which start the build's
#     programs; empty natively), PATIENCE (for wait_for_window and wait_for_end) and
#     SLOWER (how many times longer a timed check waits: Qt starts in seconds under
#     an emulator), and WORK, a fresh folder of the script's own.
# clean_up_end_to_end: the end-to-end scripts' common end (their exit trap calls it):
#     kills the program under test ($APP, when set) at once, ends the programs the
#     script started beside it ($HELPER_PIDS) and waits for them, ends the X session
#     and removes WORK.
# fail <message>: says why on the standard error and ends the script with status 1.
# wait_for_window <caption>: prints the window's id once the window manager lists it;
#     returns non-zero after ten seconds without it (PATIENCE tenths of a second
#     when set, for a program started through an emulator).
# wait_for_end <pid> [tenths]: returns once the process has ended, non-zero if it
#     still runs after that many tenths of a second (PATIENCE, or ten seconds).

start_xvfb() {
    xvfb_work="$1"
    xvfb_screen="${2:-1280x1024x24}"
    shift
    [ $# -eq 0 ] || shift
    rm -f "$xvfb_work/display"
    Xvfb -displayfd 3 -br -screen 0 "$xvfb_screen" -nolisten tcp "$@" 3>"$xvfb_work/display" 2>"$xvfb_work/xvfb.log" &
    XVFB_PID=$!
    for _ in $(seq 300); do
        [ -s "$xvfb_work/display" ] && break
        sleep 0.1
    done
    if [ ! -s "$xvfb_work/display" ]; then
        echo "Xvfb did not start: $(cat "$xvfb_work/xvfb.log")" >&2
        return 1
    fi
    XVFB_DISPLAY=":$(head -n1 "$xvfb_work/display")"
}

start_xvfb_session() {
    start_xvfb "$@" || return 1
    DISPLAY="$XVFB_DISPLAY"
    export DISPLAY
    # With several sessions starting at once, openbox now and then "failed to open the
    # display" that answers every other client (xdpyinfo at the same moment, 180 times
    # out of 180; openbox 3 times in 180): it is started again, up to three times. The
    # program under test is not running yet.
    for _ in 1 2 3; do
        openbox --sm-disable >"$1/openbox.log" 2>&1 &
        OPENBOX_PID=$!
        # Up to 30 s: with the suite's tests side by side, several sessions start at
        # once on two processors.
        for _ in $(seq 300); do
            wmctrl -m >/dev/null 2>&1 && return 0
            kill -0 "$OPENBOX_PID" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$OPENBOX_PID" 2>/dev/null; then
            echo "openbox did not start: $(cat "$1/openbox.log")" >&2
            return 1
        fi
        wait "$OPENBOX_PID" 2>/dev/null || true
        grep -q "Failed to open the display" "$1/openbox.log" || break
    done
    echo "openbox ended at start: $(cat "$1/openbox.log")" >&2
    OPENBOX_PID=""
    return 1
}

stop_xvfb_session() {
    for pid in ${OPENBOX_PID:-} ${XVFB_PID:-}; do
        kill "$pid" 2>/dev/null || true
        { wait "$pid"; } 2>/dev/null || true
    done
    OPENBOX_PID=""
    XVFB_PID=""
}

wait_for_window() {
    for _ in $(seq "${PATIENCE:-100}"); do
        id="$(wmctrl -l 2>/dev/null | grep -F "$1" | awk '{print $1}' | head -n1)"
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

begin_end_to_end() {
    EMULATOR="$*"
    PATIENCE=100 # tenths of a second
    SLOWER=1
    if [ -n "$EMULATOR" ]; then
        PATIENCE=600
        SLOWER=6
    fi
    WORK="$(mktemp -d)"
}

wait_for_end() {
    for _ in $(seq "${2:-${PATIENCE:-100}}"); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    ! kill -0 "$1" 2>/dev/null
}

clean_up_end_to_end() {
    if [ -n "${APP:-}" ]; then kill -9 "$APP" 2>/dev/null || true; fi
    for pid in ${HELPER_PIDS:-}; do
        kill "$pid" 2>/dev/null || true
        { wait "$pid"; } 2>/dev/null || true
    done
    stop_xvfb_session
    rm -rf "$WORK"
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
