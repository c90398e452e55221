#!/usr/bin/env bash
# The control panel's idle cost under Xvfb, next to the smallest JUCE window program
# (minimal_window_bench):
# - the whole program: panel_window_bench idle, VeltoControlPanel on the default unit's
#   "Channels" tab with the meters moving, in rounds that alternate with the bare window:
#   per round each one's CPU (in % of one core), the program's ratio to the bare
#   window's CPU, thread wake-ups and driver requests per second; then the median ratio;
# - the channels tab alone: panel_idle_bench (the tab of the emulated unit, polled on the
#   heartbeat) with the emulator's meters still and moving, each for a while after a
#   warm-up: CPU used, peak resident memory, driver requests per second and per tick;
# - each module page open: panel_window_bench pages (the page's own requests against the
#   rate it is built for).
#
# Usage: bench/panel/idle_cost.sh [seconds [profile [rounds]]]
#   seconds  measuring time of each run after its warm-up (default 60)
#   profile  the emulated unit of the channels tab alone (default "default"; see
#            veltoemu profiles), e.g. ztq
#   rounds   rounds of the whole program against the bare window (default 3)
# The release build is taken from $VELTO_BUILD_DIR (default build/release). With
# VELTO_PANEL_BASELINE_PROGRAM naming another build's VeltoControlPanel (an older one,
# with its driver library beside it), every round measures that one too, so before and
# after come from one run. The runs keep to private emulator, runtime and settings
# folders, removed at the end.
set -euo pipefail

seconds=${1:-60}
profile=${2:-default}
rounds=${3:-3}
warmup=5
ticks_per_second=20 # the heartbeat's 50 ms

root=$(cd "$(dirname "$0")/../.." && pwd)
bin=${VELTO_BUILD_DIR:-$root/build/release}/bin
for program in panel_idle_bench minimal_window_bench veltoemu; do
    [ -x "$bin/$program" ] || { echo "missing $bin/$program: build the release preset first" >&2; exit 1; }
done

# One virtual display for every run.
if [ -z "${VELTO_IDLE_COST_DISPLAY:-}" ]; then
    VELTO_IDLE_COST_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/state" "$work/config" "$work/xdg-state" "$work/runtime"
chmod 700 "$work/runtime"
export VELTO_EMU_STATE_DIR="$work/state" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/xdg-state" XDG_RUNTIME_DIR="$work/runtime"

emu() { "$bin/veltoemu" "$@" >/dev/null; }
emu reset "$profile"

clock_ticks=$(getconf CLK_TCK)

# CPU seconds (user + system) of a process, from /proc/<pid>/stat.
cpu_seconds() {
    awk -v hz="$clock_ticks" '{ sub(/^.*\) /, ""); print ($12 + $13) / hz }' "/proc/$1/stat"
}

# measure <meters still|moving|-> <program> [arguments]: prints one line of figures;
# baseline_cpu (the bare window's CPU, empty while it is measured) gives the
# "above bare" column.
baseline_cpu=""
measure() {
    local meters=$1 program=$2
    shift 2
    [ "$meters" = "-" ] || emu meters "$meters"

    "$bin/$program" "$@" >/dev/null 2>&1 &
    local pid=$!
    sleep "$warmup"
    kill -0 "$pid" 2>/dev/null || { echo "$program ended during the warm-up" >&2; exit 1; }

    emu log clear
    local start_cpu start_time end_cpu end_time peak_kb requests
    start_cpu=$(cpu_seconds "$pid")
    start_time=$(date +%s.%N)
    sleep "$seconds"
    end_cpu=$(cpu_seconds "$pid")
    end_time=$(date +%s.%N)
    peak_kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
    requests=$("$bin/veltoemu" log | grep -c "^pid $pid " || true)

    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true

    awk -v name="$program" -v meters="$meters" -v base="$baseline_cpu" \
        -v c0="$start_cpu" -v c1="$end_cpu" -v t0="$start_time" -v t1="$end_time" \
        -v kb="$peak_kb" -v n="$requests" -v tps="$ticks_per_second" \
        'BEGIN {
            wall = t1 - t0
            cpu = 100 * (c1 - c0) / wall
            rate = n / wall
            above = base == "" ? "-" : sprintf ("%.2f", cpu - base)
            printf "%-22s %-7s %8.2f %11s %10.1f %12.1f %14.2f\n", name, meters, cpu, above, kb / 1024, rate, rate / tps
        }'
}

if [ -x "$bin/panel_window_bench" ]; then
    "$bin/panel_window_bench" idle "$seconds" "$rounds"
    echo
fi

echo "The channels tab alone, over ${seconds} s after ${warmup} s of warm-up, emulated unit: $profile"
printf "%-22s %-7s %8s %11s %10s %12s %14s\n" "program" "meters" "CPU %" "above bare" "peak MB" "requests/s" "requests/tick"
bare=$(measure - minimal_window_bench)
echo "$bare"
baseline_cpu=$(echo "$bare" | awk '{ print $3 }')
measure still panel_idle_bench
measure moving panel_idle_bench
echo
echo "Goal for the channels tab, moving meters included: at most 1 % of one core and 60 MB, and"
echo "4 requests per tick on the default unit (peaks and mean squares, one request per direction)."

if [ -x "$bin/panel_window_bench" ]; then
    echo
    "$bin/panel_window_bench" pages "$seconds"
fi
