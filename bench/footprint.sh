#!/bin/sh
# What the clock costs the machine while it runs, beside what any Qt window with six
# labels set from the clock every 100 ms costs on the same machine (footprint_baseline).
#
# usage: bench/footprint.sh [build folder]
#   RUNS=3 DURATION=60   runs, and seconds each program runs in a run
#   INDI=HOST:PORT|aucun where the clock reads the mounts (default: its own default,
#                        localhost:7624; with no server there, one connection
#                        attempt at start and one every 30 s). With a mount connected:
#                        unshare -rn sh -c 'ip link set lo up; indiserver ... &
#                        indi_setprop ...CONNECT=On; bench/footprint.sh build'
#   QUORVEL_ARGS         further arguments of the clock, e.g. --viseur: the clock
#                        with its polar-scope view open the whole run
#   make bench runs it after the computation benchmarks: make bench RUNS=5
#
# Both programs run under a private X server (Xvfb) and window manager (openbox),
# started as the end-to-end tests start them (scripts/xvfb-session.sh),
# one after the other in each run, their order swapped from one run to the next:
# side by side they would compete for the two cores while starting, and a slow
# drift of the machine's load then weighs on both rows alike. For each program:
#   CPU       utime + stime of the process (all its threads) over the wall time from
#             just before its start to the reading, as a share of one core. The
#             kernel scales the two so that their sum is the scheduler's exact run
#             time; /proc shows it in 10 ms units (0.02 % of a core over 60 s)
#   steady    the same from the 10th second on (from half-way in runs of 20 s or
#             less): start-up left out, what a whole night costs
#   peak RSS  VmHWM, read just before the program is stopped
#   first texts  from just before the start to the first time the X server holds
#             text in a display label's area (footprint_first_texts reads the pixels
#             back every 5 ms: late by at most 5 ms plus one round trip; the start
#             stamp is taken about 1 ms before the program starts)
# The table gives the medians over the runs and the ratio quorvel / baseline.
# FOOTPRINT_RESULTS, when set, names a file that receives every run's row (for the
# page server's comparison, bench/web_footprint.sh).
set -eu

BUILD="${1:-build}"
RUNS="${RUNS:-3}"
DURATION="${DURATION:-60}"
BIN="$(cd "$BUILD/bin" && pwd)"

# The area watched for the first texts, in window coordinates. quorvel: inside the
# sidereal time's group box, right of the empty label and clear of the frame, where
# the first tick's digits are the first thing drawn. The baseline's window holds
# nothing but its labels, so all of it.
QUORVEL_AREA="326 21 130 18"
BASELINE_AREA="0 0 0 0"

for tool in quorvel footprint_baseline footprint_first_texts; do
    [ -x "$BIN/$tool" ] || { echo "footprint: $BIN/$tool is missing (build first)" >&2; exit 1; }
done

. "$(dirname "$0")/../scripts/xvfb-session.sh"
WORK="$(mktemp -d)"
APP=""
cleanup() {
    if [ -n "$APP" ]; then
        kill "$APP" 2>/dev/null || true
        { wait "$APP"; } 2>/dev/null || true
    fi
    stop_xvfb_session
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# The clock keeps its settings beside itself: it runs as a copy in a folder of ours.
mkdir -p "$WORK/app" "$WORK/runtime"
chmod 700 "$WORK/runtime"
cp "$BIN/quorvel" "$WORK/app/quorvel"

now_ns() {
    date +%s%N
}

# utime + stime in clock ticks. The fields are counted after the command name, which
# sits in parentheses and could hold spaces.
cpu_ticks() {
    sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}

sleep_until() {
    sleep "$(awk -v until="$1" -v now="$(now_ns)" 'BEGIN { s = (until - now) / 1e9; print (s > 0 ? s : 0) }')"
}

# measure NAME EXECUTABLE AREA [ARGUMENTS]: one run of one program; appends
# "NAME cpu% steady% peakKiB firstms" to the results.
measure() {
    name="$1"
    executable="$2"
    area="$3"
    shift 3
    rm -f "$WORK/app/config_quorvel.txt" # every run starts without saved choices
    start=$(now_ns)
    "$executable" "$@" >"$WORK/$name.log" 2>&1 &
    APP=$!
    # shellcheck disable=SC2086
    first=$("$BIN/footprint_first_texts" "$APP" "$start" $area) || first=NA

    settle=$((DURATION > 20 ? 10 : DURATION / 2))
    sleep_until $((start + settle * 1000000000))
    [ -r "/proc/$APP/stat" ] || { cat "$WORK/$name.log" >&2; echo "footprint: $name ended early" >&2; exit 1; }
    settled_ticks=$(cpu_ticks "$APP")
    settled=$(now_ns)
    sleep_until $((start + DURATION * 1000000000))
    ticks=$(cpu_ticks "$APP")
    peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$APP/status")
    end=$(now_ns)
    kill -TERM "$APP"
    { wait "$APP"; } 2>/dev/null || true
    APP=""

    awk -v name="$name" -v hz="$(getconf CLK_TCK)" -v ticks="$ticks" -v start="$start" -v end="$end" \
        -v settledTicks="$settled_ticks" -v settled="$settled" -v peak="$peak" -v first="$first" 'BEGIN {
            cpu = 100 * ticks / hz / ((end - start) / 1e9)
            steady = 100 * (ticks - settledTicks) / hz / ((end - settled) / 1e9)
            printf "%s %.3f %.3f %d %s\n", name, cpu, steady, peak, first
        }' >>"$WORK/results"
    tail -n1 "$WORK/results" | awk -v run="$run" -v runs="$RUNS" '{
        printf "  run %d/%d  %-9s CPU %.2f %% (steady %.2f %%), peak RSS %.1f MiB, first texts %s ms\n",
               run, runs, $1, $2, $3, $4 / 1024, $5 }'
}

report() {
    awk -v runs="$RUNS" -v duration="$DURATION" '
        function median(name, column,    n, i, j, t, v) {
            n = 0
            for (i = 1; i <= rows; ++i)
                if (row[i, 1] == name && row[i, column] != "NA")
                    v[++n] = row[i, column]
            if (n == 0)
                return "NA"
            for (i = 2; i <= n; ++i)
                for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; --j) {
                    t = v[j]; v[j] = v[j - 1]; v[j - 1] = t
                }
            return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
        }
        function ratio(a, b) {
            return (a == "NA" || b == "NA" || b == 0) ? "NA" : sprintf("%.2fx", a / b)
        }
        function verdict(ok) {
            return ok ? "ok" : "ABOVE"
        }
        { ++rows; for (c = 1; c <= NF; ++c) row[rows, c] = $c }
        END {
            for (p = 1; p <= 2; ++p) {
                name = p == 1 ? "quorvel" : "baseline"
                cpu[p] = median(name, 2); steady[p] = median(name, 3)
                peak[p] = median(name, 4) / 1024; first[p] = median(name, 5)
            }
            printf "\nFootprint: medians of %d runs of %d s each (Xvfb, openbox)\n\n", runs, duration
            format = "%-20s %16s %16s %15s %17s\n"
            printf format, "", "CPU, % of a core", "steady, % core", "peak RSS, MiB", "first texts, ms"
            for (p = 1; p <= 2; ++p)
                printf format, p == 1 ? "quorvel" : "baseline", sprintf("%.3f", cpu[p]), sprintf("%.3f", steady[p]),
                       sprintf("%.1f", peak[p]), first[p] == "NA" ? "NA" : sprintf("%.0f", first[p])
            printf format, "quorvel / baseline", ratio(cpu[1], cpu[2]), ratio(steady[1], steady[2]),
                   ratio(peak[1], peak[2]), ratio(first[1], first[2])
            printf format, "target", "<= 0.5, <= 1.3x", "", "<= 35, <= 1.3x", "<= 300"
            printf format, "verdict", verdict(cpu[1] <= 0.5 && cpu[1] <= 1.3 * cpu[2]), "",
                   verdict(peak[1] <= 35 && peak[1] <= 1.3 * peak[2]), verdict(first[1] != "NA" && first[1] <= 300)
        }' "$WORK/results"
}

export LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8 QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$WORK/runtime"
unset SESSION_MANAGER
start_xvfb_session "$WORK" || { echo "footprint: no X server" >&2; exit 1; }
echo "Footprint: $RUNS runs of $DURATION s for each program, one after the other"
INDI_ARGUMENT="--indi=${INDI:-localhost:7624}"
# shellcheck disable=SC2086 # QUORVEL_ARGS: words, split
set -- ${QUORVEL_ARGS:-}
run=1
while [ "$run" -le "$RUNS" ]; do
    if [ $((run % 2)) -eq 1 ]; then
        measure quorvel "$WORK/app/quorvel" "$QUORVEL_AREA" --gpsd=aucun "$INDI_ARGUMENT" "$@"
        measure baseline "$BIN/footprint_baseline" "$BASELINE_AREA"
    else
        measure baseline "$BIN/footprint_baseline" "$BASELINE_AREA"
        measure quorvel "$WORK/app/quorvel" "$QUORVEL_AREA" --gpsd=aucun "$INDI_ARGUMENT" "$@"
    fi
    run=$((run + 1))
done
report
[ -z "${FOOTPRINT_RESULTS:-}" ] || cp "$WORK/results" "$FOOTPRINT_RESULTS"
