#!/usr/bin/env bash
# Keys typed into the show in a real window are kept with their retrace: a seek back to a point
# after such a key computes the show again with the key where it came, and gives the frame of a
# headless run with that key scripted at that moment; a seek back to before it forgets it, and
# the show then goes on as if it had never been typed.
# usage: window_keys.sh SHOW_DIR   (on an X server: tests/support/with_xvfb.sh)
source "$(dirname "$0")/window_show.sh"
show_in_window "$1" --start FAHNE.EXE

wait_for "grep -q $'\tstart\tFAHNE.EXE' trace.txt" || { echo "the flag part never started"; exit 1; }
# A key ends the flag part early; the trace says in which retrace the show took it.
code=$(key_then a keytyped)
[ "$code" = 1E61 ] || { echo "the show took the key $code for a"; exit 1; }
typed=$(grep -m1 -P '\tkeytyped\t' trace.txt | cut -f1)
# The pause comes past the part's fade (201 retraces), in the closing line's wait, more than
# 5 s after the key and less than 10 s: one seek back stays after the key, two go before it.
wait_for "awk -F'\t' -v r=$((typed + 400)) '\$1 > r { found = 1; exit } END { exit !found }' trace.txt" ||
    { echo "the show's trace never passed retrace $((typed + 400))"; exit 1; }
paused=$(key_then ctrl+p paused)
[ "$paused" -gt $((typed + 350)) ] || { echo "paused at $paused, too close to the key at $typed"; exit 1; }

# 5 s back: still after the key, which is played again where it came.
kept=$(key_then ctrl+Left seekshown | cut -d' ' -f1)
[ "$kept" -eq $((paused - 350)) ] || { echo "5 s back from $paused went to $kept"; exit 1; }
shot_kept=$(shot)
[ "$shot_kept" = "$kept" ] || { echo "sought back to $kept, but F12 saved retrace $shot_kept"; exit 1; }
cp "$(shot_path "$(shots)")" kept.png
# 5 s back again: before the key, which is forgotten; 5 s on, the flag still waves there.
before=$(key_then ctrl+Left seekshown | cut -d' ' -f1)
[ "$before" -lt "$typed" ] || { echo "the second seek back went to $before, not before the key at $typed"; exit 1; }
again=$(key_then ctrl+Right seekshown | cut -d' ' -f1)
[ "$again" -eq "$kept" ] || { echo "5 s on from $before went to $again, not $kept"; exit 1; }
shot_again=$(shot)
[ "$shot_again" = "$again" ] || { echo "sought on to $again, but F12 saved retrace $shot_again"; exit 1; }
key ctrl+q
wait $show || { echo "exit code $?"; exit 1; }

# The same frames headless: with the key scripted where it was typed, and without it.
name=$(printf '%06d.png' "$kept")
when=$(awk -v r="$typed" 'BEGIN { printf "%.9f", int((r * 1e9 + 69) / 70) / 1e9 }')
./ZORVEN.EXE --frames with --frame-range "$kept:$kept" --keys "$when:a" >/dev/null
./ZORVEN.EXE --frames without --frame-range "$kept:$kept" >/dev/null
cmp -s kept.png "with/$name" || { echo "retrace $kept after the replayed key differs from the headless run with the key"; exit 1; }
cmp -s "$(shot_path "$(shots)")" "without/$name" || { echo "retrace $kept after the forgotten key differs from the run without it"; exit 1; }
cmp -s "with/$name" "without/$name" && { echo "the key made no difference at retrace $kept"; exit 1; }
echo "ok: key at $typed kept by a seek to $kept, forgotten by a seek to $before"
