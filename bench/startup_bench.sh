#!/usr/bin/env bash
# Start-up time and peak memory of the updater against a minimal JUCE window
# program built the same way, measured side by side under one Xvfb.
#
#   bench/startup_bench.sh [BUILD_DIR] [RUNS]       (defaults: build/release, 20)
#
# Start-up: from the process's start to its window being on screen and
# painted: the window is polled with xwd until its picture no longer changes;
# the time is that of the first picture of the final, unchanging content
# (so painting, and the fonts it loads, count; resolution about 10-20 ms).
# The time to the window being mapped is printed too.
# Peak memory: VmHWM of the process once its window is painted.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
runs="${2:-20}"

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

measure() {   # measure BINARY TITLE-REGEX -> "painted_ms peak_kb mapped_ms"
    local t0 t1 t2 pid id
    t0=$(date +%s%N)
    "$1" > /dev/null 2>&1 &
    pid=$!
    until id=$(xdotool search --onlyvisible --name "$2" 2>/dev/null | head -n 1) && [ -n "$id" ]; do
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "$1 ended without a window (is another copy of it running?)" >&2
            exit 1
        fi
        sleep 0.005
    done
    t1=$(date +%s%N)
    local last="" same=0 now sum
    while [ $same -lt 3 ]; do
        now=$(date +%s%N)
        sum=$(xwd -id "$id" -silent 2>/dev/null | md5sum)
        if [ "$sum" = "$last" ]; then
            same=$((same + 1))
        else
            last=$sum; same=0; t2=$now
        fi
    done
    local hwm
    hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
    kill "$pid"; wait "$pid" 2>/dev/null || true
    echo "$(( (t2 - t0) / 1000000 )) $hwm $(( (t1 - t0) / 1000000 ))"
}

summary() {   # summary NAME FILE
    local mapped
    mapped=$(sort -n -k3 "$2" | awk '{ t[NR] = $3 } END { print t[int((NR + 1) / 2)] }')
    sort -n -k1 "$2" | awk -v name="$1" -v mapped="$mapped" '{ t[NR] = $1; m += $2 } END {
        printf "%-9s painted: median %4d ms (min %d, max %d); mapped: median %4d ms; peak memory mean %5.1f MB; %d runs\n",
               name, t[int((NR + 1) / 2)], t[1], t[NR], mapped, m / NR / 1024, NR }'
}

u=$(mktemp); m=$(mktemp)
trap 'rm -f "$u" "$m"' EXIT

# Alternate the two so that both see the same machine.
for _ in $(seq "$runs"); do
    measure "$build/Veltrava" '^Veltrava version' >> "$u"
    measure "$build/bench/minimal_window" '^Minimal Window$' >> "$m"
done

summary updater "$u"
summary minimal "$m"
median() { sort -n -k1 "$1" | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
mean_kb() { awk '{ s += $2 } END { print s / NR }' "$1"; }
awk -v a="$(median "$u")" -v b="$(median "$m")" -v ma="$(mean_kb "$u")" -v mb="$(mean_kb "$m")" 'BEGIN {
        printf "ratio of medians %.2f (target at most 1.2); memory difference %+.1f MB (target at most +2 MB)\n",
               a / b, (ma - mb) / 1024 }'
