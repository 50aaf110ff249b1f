#!/usr/bin/env bash
# The timeline keys in a real window on its own X server: a pause holds the picture, Ctrl+.
# steps exactly one retrace, a seek back lands on the frame that a headless run of the show has
# at its target, byte for byte (screenshots are frame dumps named by their retrace), and play
# resumes from the retrace held.
# usage: window_timeline.sh SHOW_DIR   (on an X server: tests/support/with_xvfb.sh)
source "$(dirname "$0")/window_show.sh"
show_in_window "$1" --start r5000

# The trace names the retrace a pause holds on screen, and each one a single step stops on.
a=$(key_then ctrl+p paused)
shot_a=$(shot)
[ "$shot_a" = "$a" ] || { echo "paused on retrace $a, but F12 saved retrace $shot_a"; exit 1; }
import -window "$window" a.png
sleep 1  # the hold under test: a show that plays moves on 70 retraces in a second
b=$(shot)
import -window "$window" b.png
[ "$a" = "$b" ] || { echo "paused, but the screen went on from retrace $a to $b"; exit 1; }
# The second shot of the held retrace is a file of its own; the first stays.
[ "$(shot_path 2)" = "pictures/Zorven/$(printf '%06d' "$a")-2.png" ] || { echo "the second shot of retrace $a is '$(shot_path 2)'"; exit 1; }
cmp -s "$(shot_path 1)" "$(shot_path 2)" || { echo "two shots of the held retrace $a differ"; exit 1; }
compare -metric AE a.png b.png null: 2>/dev/null || { echo "paused, but the window's picture changed"; exit 1; }

c=$(key_then ctrl+period paused)
[ "$c" -eq $((b + 1)) ] || { echo "one step from retrace $b went to $c"; exit 1; }
shot_c=$(shot)
[ "$shot_c" = "$c" ] || { echo "stepped to retrace $c, but F12 saved retrace $shot_c"; exit 1; }

target=$((c - 350))
d=$(key_then ctrl+Left seekshown | cut -d' ' -f1)
[ "$d" -eq "$target" ] || { echo "5 s back from retrace $c went to $d, not $target"; exit 1; }
shot_d=$(shot)
[ "$shot_d" = "$d" ] || { echo "sought back to retrace $d, but F12 saved retrace $shot_d"; exit 1; }
# Ctrl+P again: play resumes from the retrace on screen.
e=$(key_then ctrl+p resumed)
[ "$e" -eq "$d" ] || { echo "paused on retrace $d, but play resumed from $e"; exit 1; }

key ctrl+q
wait $show || { echo "exit code $?: $(cat err.txt)"; exit 1; }

# The frames shown are the frames of a headless run at the same retraces.
same_as_headless "$b" "$c" "$target"
echo "ok: paused at $a, stepped to $c, sought back to $d, frames as headless"
