#!/usr/bin/env bash
# The study keys in a real window on its own X server: Ctrl+, steps one retrace back (fast
# presses counted from the step not yet shown); the pace halves and doubles between 1/8x and
# 4x and no further; Ctrl+Shift+Left/Right move a minute; Ctrl+/ puts the information panel
# over the picture in the window only, never into a screenshot. Every frame reached is the
# headless run's. At start the bar shows a hint of the keys; F12 says in the title what it saved.
# usage: window_study.sh SHOW_DIR   (on an X server: tests/support/with_xvfb.sh)
source "$(dirname "$0")/window_show.sh"
show_in_window "$1" --start r5000

count() { traced "$1" | wc -l; }
# The bar comes up with the hint of the keys as the first frame shows.
wait_for "[ \"\$(traced hint)\" = 1 ]" || { echo "no hint of the keys at start"; exit 1; }
paused=$(key_then ctrl+p paused)

back=$(key_then ctrl+comma seekshown | cut -d' ' -f1)
[ "$back" -eq $((paused - 1)) ] || { echo "Ctrl+, from $paused went to $back"; exit 1; }
[ "$(shot)" = "$back" ] || { echo "stepped back to $back, F12 saved another retrace"; exit 1; }
# The title says what F12 saved, then goes back to the plain title.
saved=$(grep 'screenshot' err.txt | tail -n 1 | sed 's/^ZORVEN: screenshot //')
wait_for "[ \"\$(xdotool getwindowname $window)\" = 'Zorven: saved $saved' ]" ||
    { echo "after F12 the title reads '$(xdotool getwindowname "$window")', not 'Zorven: saved $saved'"; exit 1; }
wait_for "[ \"\$(xdotool getwindowname $window)\" = Zorven ]" ||
    { echo "the title still reads '$(xdotool getwindowname "$window")'"; exit 1; }
# Three presses faster than a seek: each counts from the last one's target.
xdotool key --delay 20 ctrl+comma ctrl+comma ctrl+comma
wait_for "traced seekshown | cut -d' ' -f1 | grep -qx $((back - 3))" ||
    { echo "three Ctrl+, from $back ended at $(traced seekshown | tail -n 1)"; exit 1; }
back3=$((back - 3))
[ "$(shot)" = "$back3" ] || { echo "stepped back to $back3, F12 saved another retrace"; exit 1; }

# The pace: down to 1/8x and no lower (the next step up from there is 1/4x), up to 4x and no
# higher (the next step down from there is 2x).
for want in 1/2x 1/4x 1/8x; do
    got=$(key_then ctrl+Down speed)
    [ "$got" = "$want" ] || { echo "Ctrl+Down gave pace $got, not $want"; exit 1; }
done
key ctrl+Down
[ "$(key_then ctrl+Up speed)" = 1/4x ] || { echo "the pace went below 1/8x"; exit 1; }
for want in 1/2x 1x 2x 4x; do
    got=$(key_then ctrl+Up speed)
    [ "$got" = "$want" ] || { echo "Ctrl+Up gave pace $got, not $want"; exit 1; }
done
key ctrl+Up
[ "$(key_then ctrl+Down speed)" = 2x ] || { echo "the pace went above 4x"; exit 1; }

# A minute back and forward.
minute=$(key_then ctrl+shift+Left seekshown | cut -d' ' -f1)
[ "$minute" -eq $((back3 - 4200)) ] || { echo "Ctrl+Shift+Left from $back3 went to $minute"; exit 1; }
again=$(key_then ctrl+shift+Right seekshown | cut -d' ' -f1)
[ "$again" -eq "$back3" ] || { echo "Ctrl+Shift+Right from $minute went to $again"; exit 1; }

# The information panel: in the window, not in the screenshot.
import -window "$window" plain.png
[ "$(key_then ctrl+slash info)" = 1 ] || { echo "Ctrl+/ did not turn the panel on"; exit 1; }
wait_for "import -window $window info.png && ! compare -metric AE plain.png info.png null: 2>/dev/null" ||
    { echo "the window shows no information panel"; exit 1; }
[ "$(shot)" = "$back3" ] || { echo "F12 with the panel saved another retrace"; exit 1; }
[ "$(key_then ctrl+slash info)" = 0 ] || { echo "Ctrl+/ did not turn the panel off"; exit 1; }

key ctrl+q
wait $show || { echo "exit code $?"; exit 1; }

same_as_headless "$back" "$back3"
echo "ok: stepped back to $back and $back3, a minute to $minute and back, pace 1/8x to 4x"
