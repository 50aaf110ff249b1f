#!/usr/bin/env bash
# Seek latency in a real window: the show is paused in a window on its own Xvfb, then the bar is
# clicked at TARGETS places spread over the whole show, in an order that jumps back and forward
# across it; for each click the launcher's trace says how long it took from the click to the
# target's frame on the screen (seekshown). Each click waits for its frame (never for a while),
# and the show is ended by a signal at the end, not by a key. Prints every target, then the
# worst and the median, backwards and forwards.
# usage: bench/timeline/seek_latency.sh [BUILD_DIR]   (needs xvfb and xdotool; not a test)
# environment: TARGETS=52 (clicks; at least 50), START=r5000 (where the show is paused),
#   SPAN=FROM:TO (retraces: the clicks spread over this stretch only, e.g. 7759:13592 for the
#   flag part; the bar is taken to be linear in retraces)
set -uo pipefail
build=$(cd "${1:-build}" && pwd)
if [ -z "${DISPLAY:-}" ]; then exec "$(dirname "$0")/../../tests/support/with_xvfb.sh" 1024x768 "$0" "$build"; fi
source "$(dirname "$0")/../../tests/support/wait_for.sh"
targets=${TARGETS:-52}
work=$(mktemp -d)
show=
trap '[ -z "$show" ] || { kill $show 2>/dev/null; wait $show 2>/dev/null; }; rm -rf "$work"' EXIT
cd "$work"
ln -s "$build/ZORVEN.EXE" ZORVEN.EXE

traced() { awk -F'\t' -v event="$1" '$4 == event { print $5 }' trace.txt 2>/dev/null; }
count() { traced "$1" | wc -l; }
./ZORVEN.EXE --window --start "${START:-r5000}" --trace trace.txt >/dev/null 2>err.txt &
show=$!
window=$(wait_for_window) || { echo "no window appeared"; exit 1; }

# On 1024 x 768 the window is 960 x 720: the bar's strip runs from x 8 to 952 in rows 676-695.
# The bar spans the whole show once the survey has come in (while the show plays: a paused bar
# holds still): the pointer at its right end then hovers over the closing wait, past the last
# part's start. Then the show is paused.
left=8 width=944 y=686
last_start=$(./ZORVEN.EXE --list 2>/dev/null | awk '$3 ~ /^r[0-9]+$/ { r = substr($3, 2) } END { print r + 0 }')
nudge=0
wait_for 'nudge=$((1 - nudge)); xdotool mousemove --window "$window" $((left + width - 2 - nudge)) $y;
          [ "$(traced hover | tail -n 1)" -gt "$last_start" ] 2>/dev/null' 60 ||
    { echo "the bar never spanned the whole show (last part from r$last_start)"; exit 1; }
until [ "$(count paused)" -gt 0 ]; do
    xdotool key --window "$window" ctrl+p
    wait_for '[ "$(count paused)" -gt 0 ]' 5 && break
    kill -0 $show 2>/dev/null || { echo "the show ended before it paused"; exit 1; }
done

x0=$((left + 1)) x1=$((left + width - 2))
if [ -n "${SPAN:-}" ]; then
    total=$(./ZORVEN.EXE --list 2>/dev/null | sed -n 's/.*(\([0-9]*\) retraces.*/\1/p')
    x0=$((left + width * ${SPAN%:*} / total + 1)) x1=$((left + width * ${SPAN#*:} / total - 1))
fi
printf '%-4s %-8s %-13s %-8s %10s\n' click target part way "latency ms"
: >latency.txt
shown=$(traced seekshown | tail -n 1 | cut -d' ' -f1)
start=${START:-r5000}
shown=${shown:-${start#r}}
for i in $(seq 0 $((targets - 1))); do
    # Steps of 23/52 of the bar: each click lands far from the one before, back or forward.
    x=$((x0 + (x1 - x0) * ((i * 23) % targets) / (targets - 1)))
    seeks=$(count mouseseek)
    xdotool mousemove --window "$window" $x $y click 1
    if ! wait_for '[ "$(count mouseseek)" -gt "$seeks" ]' 30; then
        printf '%-4s %-8s %-13s %-8s %10s\n' "$i" "x$x" "?" "?" "no seek"
        continue
    fi
    target=$(traced mouseseek | tail -n 1)
    if ! wait_for "awk -F'\t' '\$4 == \"seekshown\" { split(\$5, a, \" \"); if (a[1] == $target) f = 1 } END { exit !f }' trace.txt" 60; then
        printf '%-4s %-8s %-13s %-8s %10s\n' "$i" "r$target" "?" "?" "not shown"
        continue
    fi
    line=$(awk -F'\t' -v t="$target" '$4 == "seekshown" { split($5, a, " "); if (a[1] == t) l = $0 } END { print l }' trace.txt)
    part=$(echo "$line" | cut -f3)
    ms=$(echo "$line" | cut -f5 | cut -d' ' -f2)
    if [ "$target" -lt "$shown" ]; then way=back; else way=forward; fi
    shown=$target
    printf '%-4s %-8s %-13s %-8s %10s\n' "$i" "r$target" "$part" "$way" "$ms"
    echo "$way $ms" >>latency.txt
done
kill $show 2>/dev/null
wait $show 2>/dev/null
show=

summary() {
    sort -g | awk -v what="$1" '{ v[NR] = $1 } END {
        if (NR == 0) { printf "%-8s no targets shown\n", what; exit }
        printf "%-8s %3d targets: worst %s ms, median %s ms\n", what, NR, v[NR], v[int((NR + 1) / 2)] }'
}
awk '{ print $2 }' latency.txt | summary all
awk '$1 == "back" { print $2 }' latency.txt | summary back
awk '$1 == "forward" { print $2 }' latency.txt | summary forward
echo "(target: at most 20 ms for every target)"
