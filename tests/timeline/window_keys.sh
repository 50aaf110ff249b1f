#!/usr/bin/env bash
# Keys typed into the show in a real window are kept with their retrace: a seek back to a point
# after such a key computes the show again with the key where it came, and gives the frame of a
# headless run with that key scripted at that moment; a seek back to before it forgets it, and
# the show then goes on as if it had never been typed.
# usage: window_keys.sh SHOW_DIR   (on an X server: tests/support/with_xvfb.sh)
source "$(dirname "$0")/window_show.sh"
show_in_window "$1" --start FAHNE.EXE
wait_for() { for _ in $(seq 100); do eval "$1" && return 0; sleep 0.1; done; return 1; }

wait_for "grep -q $'\tstart\tFAHNE.EXE' trace.txt" || { echo "the flag part never started"; exit 1; }
sleep 1
# A key ends the flag part early; it is typed again until the launcher has taken one.
for _ in 1 2 3; do key a; wait_for "grep -q $'\tkeytyped\t' trace.txt" && break; done
typed=$(grep -m1 -P '\tkeytyped\t' trace.txt | cut -f1)
[ -n "$typed" ] || { echo "no key reached the show"; exit 1; }
sleep 6  # past the part's fade (201 retraces) and well into the closing line's wait
for _ in 1 2 3; do
    key ctrl+p
    sleep 0.5
    paused=$(shot)
    sleep 0.3
    [ "$(shot)" = "$paused" ] && break
done
[ "$paused" -gt $((typed + 350)) ] || { echo "paused at $paused, too close to the key at $typed"; exit 1; }

# 5 s back: still after the key, which is played again where it came.
for _ in 1 2 3; do key ctrl+Left; sleep 1; kept=$(shot); [ "$kept" != "$paused" ] && break; done
[ "$kept" -eq $((paused - 350)) ] || { echo "5 s back from $paused went to $kept"; exit 1; }
# 5 s back again: before the key, which is forgotten; 5 s on, the flag still waves there.
for _ in 1 2 3; do key ctrl+Left; sleep 1; before=$(shot); [ "$before" != "$kept" ] && break; done
[ "$before" -lt "$typed" ] || { echo "the second seek back went to $before, not before the key at $typed"; exit 1; }
cp "screenshots/$(printf '%06d' "$kept").png" kept.png
for _ in 1 2 3; do key ctrl+Right; sleep 1; again=$(shot); [ "$again" != "$before" ] && break; done
[ "$again" -eq "$kept" ] || { echo "5 s on from $before went to $again, not $kept"; exit 1; }
key ctrl+q
wait $show || { echo "exit code $?"; exit 1; }

# The same frames headless: with the key scripted where it was typed, and without it.
name=$(printf '%06d.png' "$kept")
when=$(awk -v r="$typed" 'BEGIN { printf "%.9f", int((r * 1e9 + 69) / 70) / 1e9 }')
./ZORVEN.EXE --frames with --frame-range "$kept:$kept" --keys "$when:a" >/dev/null
./ZORVEN.EXE --frames without --frame-range "$kept:$kept" >/dev/null
cmp -s kept.png "with/$name" || { echo "retrace $kept after the replayed key differs from the headless run with the key"; exit 1; }
cmp -s "screenshots/$name" "without/$name" || { echo "retrace $kept after the forgotten key differs from the run without it"; exit 1; }
cmp -s "with/$name" "without/$name" && { echo "the key made no difference at retrace $kept"; exit 1; }
echo "ok: key at $typed kept by a seek to $kept, forgotten by a seek to $before"
