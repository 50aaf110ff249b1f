#!/usr/bin/env bash
# Seek latency in a real window: for ten targets spread over the show, the show is started in
# a window 5 s after the target, paused, and sent 5 s back with Ctrl+Left; the launcher's trace
# says how long it took from the key to the target frame on screen (seekshown). A seek back
# starts the part that holds the target again and computes up to it unseen, so the cost grows
# with the distance from the part's start.
# usage: bench/timeline/seek_latency.sh [BUILD_DIR]   (needs xvfb and xdotool)
set -uo pipefail
build=$(cd "${1:-build}" && pwd)
if [ -z "${DISPLAY:-}" ]; then exec "$(dirname "$0")/../../tests/support/with_xvfb.sh" 1024x768 "$0" "$build"; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
ln -s "$build/ZORVEN.EXE" ZORVEN.EXE

length=13802
printf '%-8s %-13s %10s\n' target part "latency ms"
worst=0
for i in $(seq 0 9); do
    target=$(( (length - 400) * i / 9 ))
    rm -f trace.txt
    ./ZORVEN.EXE --window --start "r$((target + 350))" --trace trace.txt >/dev/null 2>err.txt &
    show=$!
    sleep 1.5  # the window that stays (a renderer probe may come and go first)
    window=$(timeout 20 xdotool search --sync --name '^Zorven' | tail -n 1)
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool key --window "$window" ctrl+p 2>/dev/null || true
    sleep 0.5
    xdotool key --window "$window" ctrl+Left 2>/dev/null || true
    for _ in $(seq 50); do grep -q 'seekshown' trace.txt 2>/dev/null && break; sleep 0.1; done
    xdotool key --window "$window" ctrl+q 2>/dev/null || kill $show 2>/dev/null
    wait $show || true
    line=$(grep -P '\tseekshown\t' trace.txt | tail -n 1 || true)
    if [ -z "$line" ]; then printf '%-8s %-13s %10s\n' "r$target" "?" "no seek"; continue; fi
    part=$(echo "$line" | cut -f3)
    shown=$(echo "$line" | cut -f5 | cut -d' ' -f1)
    ms=$(echo "$line" | cut -f5 | cut -d' ' -f2)
    printf '%-8s %-13s %10s\n' "r$shown" "$part" "$ms"
    worst=$(echo "$ms $worst" | awk '{ print ($1 > $2) ? $1 : $2 }')
done
echo "worst: $worst ms (target: 500 ms)"
