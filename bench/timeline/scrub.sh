#!/usr/bin/env bash
# Scrubbing in a real window: the show is paused in a window on its own Xvfb, then the bar is
# dragged across its whole length in about 2 s (the button held, the pointer moved in even
# steps); the launcher's trace says which frames came on the screen for the drag (seekshown)
# and how long each took. Reports how many distinct frames the drag showed, the worst and the
# median time from a seek to its frame, and checks that the frame left on the screen (saved
# with F12) is byte for byte the headless run's frame of that retrace.
# usage: bench/timeline/scrub.sh [BUILD_DIR]   (needs xvfb and xdotool; not a test)
# environment: STEPS=100 (pointer moves in the drag), SECONDS_ACROSS=2, START=r5000,
#   BACK=1 (drag from the right end to the left: every frame a seek back), SETTLE=3 (seconds
#   of play before the pause, for the survey to give the bar the show's whole length)
set -uo pipefail
build=$(cd "${1:-build}" && pwd)
if [ -z "${DISPLAY:-}" ]; then exec "$(dirname "$0")/../../tests/support/with_xvfb.sh" 1024x768 "$0" "$build"; fi
source "$(dirname "$0")/../../tests/support/wait_for.sh"
steps=${STEPS:-100}
across=${SECONDS_ACROSS:-2}
work=$(mktemp -d)
show=
trap '[ -z "$show" ] || kill $show 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
ln -s "$build/ZORVEN.EXE" ZORVEN.EXE

traced() { awk -F'\t' -v event="$1" '$4 == event { print $5 }' trace.txt; }
./ZORVEN.EXE --window --start "${START:-r5000}" --trace trace.txt >/dev/null 2>err.txt &
show=$!
window=$(wait_for_window) || { echo "no window appeared"; exit 1; }
sleep "${SETTLE:-3}"  # let the survey come in: the bar then spans the whole show
xdotool key ctrl+p
wait_for "traced paused | grep -q ." || { echo "the show did not pause"; exit 1; }

# On 1024 x 768 the window is 960 x 720: the bar's strip runs from x 8 to 952 in rows 676-695.
left=8 width=944 y=686
before=$(traced seekshown | wc -l)
x_at() { if [ -n "${BACK:-}" ]; then echo $((left + width - width * $1 / steps)); else echo $((left + width * $1 / steps)); fi; }
xdotool mousemove --window "$window" "$(x_at 0)" $y mousedown 1
start=$(date +%s%N)
for i in $(seq 1 "$steps"); do
    xdotool mousemove --window "$window" "$(x_at "$i")" $y
    # Even steps over the time across, whatever each xdotool call costs.
    due=$((start + across * 1000000000 * i / steps))
    now=$(date +%s%N)
    [ "$now" -lt "$due" ] && sleep "$(awk -v n=$((due - now)) 'BEGIN { printf "%.3f", n / 1e9 }')"
done
xdotool mouseup 1
took=$(( ($(date +%s%N) - start) / 1000000 ))
last=$(traced hover | tail -n 1)
wait_for "traced seekshown | tail -n +$((before + 1)) | cut -d' ' -f1 | grep -qx $last" ||
    echo "the drag never showed the retrace under the pointer at the end ($last)"
traced seekshown | tail -n +$((before + 1)) >drag.txt
frames=$(cut -d' ' -f1 drag.txt | sort -u | wc -l)
worst=$(cut -d' ' -f2 drag.txt | sort -g | tail -n 1)
median=$(cut -d' ' -f2 drag.txt | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')

# The frame on the screen at the end is the headless run's.
lines=$(grep -c screenshot err.txt)
xdotool key F12
wait_for "[ \$(grep -c screenshot err.txt) -gt $lines ]" || { echo "F12 saved nothing"; exit 1; }
shot=$(grep screenshot err.txt | tail -n 1 | sed -n 's/.*screenshot \(.*\.png\)$/\1/p')
retrace=$((10#$(basename "$shot" .png | tr -cd '0-9')))
xdotool key ctrl+q
wait $show
show=
./ZORVEN.EXE --frames ref --frame-range "$retrace:$retrace" >/dev/null
if cmp -s "$shot" "ref/$(printf '%06d' "$retrace").png"; then same=equal; else same=DIFFERENT; fi

echo "drag across the bar ${BACK:+(right to left) }from r0 to r$(traced hover | sort -n | tail -n 1): $steps moves in $took ms"
echo "distinct frames shown: $frames (target: at least 50)"
echo "seek to frame on screen: median $median ms, worst $worst ms"
echo "last frame r$retrace: $same to the headless frame"
