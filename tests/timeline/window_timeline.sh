#!/usr/bin/env bash
# The timeline keys in a real window on its own X server: a pause holds the picture, Ctrl+.
# steps exactly one retrace, and a seek back lands on the frame that a headless run of the show
# has at its target, byte for byte (screenshots are frame dumps named by their retrace).
# usage: window_timeline.sh SHOW_DIR   (on an X server: tests/support/with_xvfb.sh)
source "$(dirname "$0")/window_show.sh"
show_in_window "$1" --start r5000

shot >/dev/null  # the window takes keys
# On a loaded machine a key may not reach the window at once: each is typed again (at most
# three times) while what it does has not been seen.
for _ in 1 2 3; do
    key ctrl+p
    sleep 0.5
    a=$(shot)
    sleep 0.3
    [ "$(shot)" = "$a" ] && break
done
import -window "$window" a.png
sleep 1
b=$(shot); import -window "$window" b.png
[ "$a" = "$b" ] || { echo "paused, but the screen went on from retrace $a to $b"; exit 1; }
compare -metric AE a.png b.png null: 2>/dev/null || { echo "paused, but the window's picture changed"; exit 1; }

for _ in 1 2 3; do
    key ctrl+period
    sleep 0.5
    c=$(shot)
    [ "$c" != "$b" ] && break
done
[ "$c" -eq $((b + 1)) ] || { echo "one step from retrace $b went to $c"; exit 1; }

target=$((c - 350))
for _ in 1 2 3; do
    key ctrl+Left
    sleep 1
    d=$(shot)
    [ "$d" != "$c" ] && break
done
[ "$d" -eq "$target" ] || { echo "5 s back from retrace $c went to $d, not $target"; exit 1; }
grep -q "seekshown	$target " trace.txt || { echo "no seekshown for $target in the trace"; exit 1; }

key ctrl+q
wait $show || { echo "exit code $?: $(cat err.txt)"; exit 1; }

# The frames shown are the frames of a headless run at the same retraces.
./ZORVEN.EXE --frames ref --frame-range "$target:$c" >/dev/null
for n in "$b" "$c" "$target"; do
    name=$(printf '%06d.png' "$n")
    cmp -s "screenshots/$name" "ref/$name" || { echo "retrace $n in the window differs from the headless frame"; exit 1; }
done
echo "ok: paused at $a, stepped to $c, sought back to $d, frames as headless"
