#!/bin/sh
# What quorvel-web costs the machine: with no client, with one phone following the
# stream, and with 32 (its most), beside the window's peak memory.
#
# usage: bench/web_footprint.sh [build folder] [window results]
#   RUNS=3 DURATION=60   runs, and seconds each case is measured in a run
#   the window results: footprint.sh's rows ("quorvel cpu steady peakKiB first"), to
#   hold the page server's memory against the window's; make bench passes them.
#
# Each case starts its own copy of quorvel-web on a free loopback port with gpsd
# and INDI turned off (the witnesses' own traffic, and their retries every 30 s while
# none answers, are the window's too), waits 2 s, then
# measures for DURATION seconds while web_clients (a separate process, not counted)
# reads the streams:
#   CPU       utime + stime of the server (all its threads) over the wall time, as a
#             share of one core (/proc, 10 ms units)
#   wakeups   voluntary context switches of its main (Qt's) thread per second: a server
#             that sleeps has none
#   peak RSS  VmHWM at the end
# The table gives the medians over the runs.
set -eu

BUILD="${1:-build}"
WINDOW_RESULTS="${2:-}"
RUNS="${RUNS:-3}"
DURATION="${DURATION:-60}"
BIN="$(cd "$BUILD/bin" && pwd)"
for tool in quorvel-web web_clients; do
    [ -x "$BIN/$tool" ] || { echo "web footprint: $BIN/$tool is missing (build first)" >&2; exit 1; }
done

WORK="$(mktemp -d)"
SERVER=""
cleanup() {
    if [ -n "$SERVER" ]; then
        kill "$SERVER" 2>/dev/null || true
        { wait "$SERVER"; } 2>/dev/null || true
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP
cp "$BIN/quorvel-web" "$WORK/quorvel-web"
printf '13\r\n0\r\n2\r\n20\r\n0\r\n' >"$WORK/config_quorvel.txt"

now_ns() {
    date +%s%N
}
cpu_ticks() {
    sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}
switches() {
    awk '/^voluntary_ctxt_switches:/ { print $2 }' "/proc/$1/status"
}

# A port from the range the system hands out; start_server tries another when it
# is taken.
random_port() {
    awk -v seed="$(now_ns)" 'BEGIN { srand(seed % 2147483647); print 20000 + int(rand() * 30000) }'
}

# Starts the server on a free port: sets SERVER and port.
start_server() {
    for attempt in 1 2 3 4 5; do
        port=$(random_port)
        "$WORK/quorvel-web" --listen="127.0.0.1:$port" --gpsd=aucun --indi=aucun >"$WORK/$1.log" 2>&1 &
        SERVER=$!
        sleep 1
        [ -r "/proc/$SERVER/stat" ] && return 0
        { wait "$SERVER"; } 2>/dev/null || true
        SERVER=""
    done
    cat "$WORK/$1.log" >&2
    echo "web footprint: quorvel-web does not start" >&2
    exit 1
}

# measure NAME CLIENTS: one run of one case; appends "NAME cpu% wakeups/s peakKiB events".
measure() {
    name="$1"
    clients="$2"
    start_server "$name"
    events=0
    if [ "$clients" -gt 0 ]; then
        "$BIN/web_clients" "$port" "$clients" $((DURATION + 2)) >"$WORK/events" &
        CLIENTS=$!
    fi
    sleep 2
    [ -r "/proc/$SERVER/stat" ] || { cat "$WORK/$name.log" >&2; echo "web footprint: $name ended early" >&2; exit 1; }
    start=$(now_ns)
    start_ticks=$(cpu_ticks "$SERVER")
    start_switches=$(switches "$SERVER")
    sleep "$DURATION"
    ticks=$(cpu_ticks "$SERVER")
    woke=$(switches "$SERVER")
    end=$(now_ns)
    peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$SERVER/status")
    if [ "$clients" -gt 0 ]; then
        wait "$CLIENTS" || { echo "web footprint: the clients failed" >&2; exit 1; }
        events=$(cat "$WORK/events")
    fi
    kill -TERM "$SERVER"
    { wait "$SERVER"; } 2>/dev/null || true
    SERVER=""
    awk -v name="$name" -v hz="$(getconf CLK_TCK)" -v ticks=$((ticks - start_ticks)) -v start="$start" \
        -v end="$end" -v woke=$((woke - start_switches)) -v peak="$peak" -v events="$events" 'BEGIN {
            seconds = (end - start) / 1e9
            printf "%s %.3f %.2f %d %d\n", name, 100 * ticks / hz / seconds, woke / seconds, peak, events
        }' >>"$WORK/results"
    tail -n1 "$WORK/results" | awk -v run="$run" -v runs="$RUNS" '{
        printf "  run %d/%d  %-9s CPU %.3f %%, %.2f wake-ups/s, peak RSS %.1f MiB, %d events\n",
               run, runs, $1, $2, $3, $4 / 1024, $5 }'
}

echo "Page server: $RUNS runs of $DURATION s for each case"
run=1
while [ "$run" -le "$RUNS" ]; do
    measure idle 0
    measure phone 1
    measure streams32 32
    run=$((run + 1))
done

window_peak=NA
if [ -n "$WINDOW_RESULTS" ] && [ -s "$WINDOW_RESULTS" ]; then
    window_peak=$(awk '$1 == "quorvel" { print $4 }' "$WINDOW_RESULTS" | sort -n |
        awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }')
fi
awk -v runs="$RUNS" -v duration="$DURATION" -v window="${window_peak:-NA}" '
    function median(name, column,    n, i, j, t, v) {
        n = 0
        for (i = 1; i <= rows; ++i)
            if (row[i, 1] == name)
                v[++n] = row[i, column]
        for (i = 2; i <= n; ++i)
            for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; --j) {
                t = v[j]; v[j] = v[j - 1]; v[j - 1] = t
            }
        return n == 0 ? "NA" : n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    { ++rows; for (c = 1; c <= NF; ++c) row[rows, c] = $c }
    END {
        printf "\nPage server: medians of %d runs of %d s each (loopback, gpsd and INDI off)\n\n", runs, duration
        format = "%-22s %16s %12s %14s %10s %8s\n"
        printf format, "", "CPU, % of a core", "wake-ups/s", "peak RSS, MiB", "target", "verdict"
        split("idle phone streams32", names, " ")
        split("0 1 5", targets, " ")
        split("no client|one phone|32 streams", labels, "|")
        worst = 0
        for (i = 1; i <= 3; ++i) {
            cpu = median(names[i], 2); peak = median(names[i], 4) / 1024
            if (peak > worst) worst = peak
            ok = i == 1 ? (median(names[i], 3) == 0 && cpu == 0) : cpu < targets[i]
            printf format, labels[i], sprintf("%.3f", cpu), sprintf("%.2f", median(names[i], 3)),
                   sprintf("%.1f", peak), i == 1 ? "0, asleep" : "< " targets[i] " %", ok ? "ok" : "ABOVE"
        }
        if (window != "NA")
            printf "\npeak RSS, worst case against the window (%.1f MiB): %.2fx (target < 1: %s)\n",
                   window / 1024, worst / (window / 1024), worst < window / 1024 ? "ok" : "ABOVE"
    }' "$WORK/results"
