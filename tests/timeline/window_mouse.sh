#!/usr/bin/env bash
# The mouse in a real window on its own X server: the pointer hides when still and comes back
# with the bar when moved; a column of the bar names the retrace there (the show's first at its
# left end, its last at its right end, in proportion between), a click seeks to what the hover
# named and the frame is the headless run's; the wheel steps one retrace back and forward while
# paused; a drag along the bar shows frames that follow the pointer; a double click on the
# picture switches full screen and back.
# usage: window_mouse.sh SHOW_DIR   (on an X server: tests/support/with_xvfb.sh 1024x768)
source "$(dirname "$0")/window_show.sh"
show_in_window "$1" --start r5000

# On 1024 x 768 the window is 960 x 720, the picture all of it: the bar's strip runs from x 8
# to 952 (944 wide) in rows 676 to 695, paused or not.
strip_x=8 strip_w=944 strip_y=686

# The arguments of the next EVENT line of the trace after the first N of them.
next() {
    local event=$1 before=$2
    wait_for "[ \$(traced $event | wc -l) -gt $before ]" || { echo "no '$event' in the trace" >&2; return 1; }
    traced "$event" | sed -n "$((before + 1))p"
}
count() { traced "$1" | wc -l; }
move_then() {
    local x=$1 y=$2 event=$3 before
    before=$(count "$event")
    xdotool mousemove --window "$window" "$x" "$y"
    next "$event" "$before"
}

# Still from the start, the pointer hides.
[ "$(next pointer 0)" = 0 ] || { echo "the pointer did not hide when still"; exit 1; }
paused=$(key_then ctrl+p paused)

# Over the bar: the pointer shows again, and the hover names the retrace under it.
first=$(move_then $strip_x $strip_y hover)
[ "$(traced pointer | tail -n 1)" = 1 ] || { echo "the pointer did not show when moved"; exit 1; }
last=$(move_then $((strip_x + strip_w)) $strip_y hover)
length=$((last + 1))
middle=$(move_then $((strip_x + strip_w / 2)) $strip_y hover)
# (The bar is the show's length once the survey has come in, else as far as the show has come:
# either way it holds still while paused.)
[ "$first" -eq 0 ] || { echo "the bar's left end names retrace $first"; exit 1; }
[ "$length" -gt "$paused" ] || { echo "the bar is $length retraces long, paused at $paused"; exit 1; }
[ "$middle" -eq $((strip_w / 2 * length / strip_w)) ] || { echo "the bar's middle names $middle of $length"; exit 1; }
# Out of the window the bar names nothing, and back on the bar it names the same retrace.
before=$(count hover)
xdotool mousemove 0 0
[ "$(next hover "$before")" = - ] || { echo "the bar still names a retrace with the pointer out of the window"; exit 1; }
[ "$(move_then $((strip_x + strip_w / 2)) $strip_y hover)" = "$middle" ] || { echo "back on the bar it names another retrace"; exit 1; }

# A click seeks to the retrace the hover named, and that frame is on the screen.
before=$(count seekshown)
xdotool click 1
[ "$(next mouseseek 0)" = "$middle" ] || { echo "the click sought to $(traced mouseseek | head -n 1), not $middle"; exit 1; }
shown=$(next seekshown "$before" | cut -d' ' -f1)
[ "$shown" -eq "$middle" ] || { echo "clicked at $middle, shown $shown"; exit 1; }
[ "$(shot)" = "$middle" ] || { echo "clicked at $middle, F12 saved another retrace"; exit 1; }

# The wheel over the picture: one retrace back, then one forward, still paused.
xdotool mousemove --window "$window" 480 300
before=$(count seekshown)
xdotool click 5
back=$(next seekshown "$before" | cut -d' ' -f1)
[ "$back" -eq $((middle - 1)) ] || { echo "the wheel went back from $middle to $back"; exit 1; }
[ "$(shot)" = "$back" ] || { echo "the wheel went back to $back, F12 saved another retrace"; exit 1; }
before=$(count paused)
xdotool click 4
on=$(next paused "$before")
[ "$on" -eq "$middle" ] || { echo "the wheel went on from $back to $on"; exit 1; }

# A drag from a quarter to three quarters of the bar, in seven moves: the frame at the pointer
# comes after each move (whatever the machine's speed, a scrub shows each place it stops at), one
# after another further on, and the last is where the pointer let go.
from_x=$((strip_x + strip_w / 4)) to_x=$((strip_x + 3 * strip_w / 4))
before=$(count seekshown)
xdotool mousemove --window "$window" $from_x $strip_y mousedown 1
for k in 1 2 3 4 5 6 7; do
    shown=$(count seekshown)
    xdotool mousemove --window "$window" $((from_x + k * (to_x - from_x) / 7)) $strip_y
    wait_for "[ \$(count seekshown) -gt $shown ]" || { echo "the drag showed nothing after move $k"; exit 1; }
done
pointers=$(count pointer)
xdotool mouseup 1
# Once the pointer hides, every move has been taken: the last hover is the retrace the pointer
# named where it let go (the bar may have grown since the click, as the survey came in; a drag
# keeps the bar as it was when the button went down).
wait_for "traced pointer | tail -n +$((pointers + 1)) | grep -qx 0" ||
    { echo "the pointer did not hide after the drag"; exit 1; }
want=$(traced hover | grep -x '[0-9]*' | tail -n 1)
wait_for "traced seekshown | tail -n +$((before + 1)) | cut -d' ' -f1 | grep -qx $want" ||
    { echo "the drag never showed retrace $want: $(traced seekshown | tail -n +$((before + 1)) | tr '\n' ' ')"; exit 1; }
traced seekshown | tail -n +$((before + 1)) | cut -d' ' -f1 >drag.txt
frames=$(sort -u drag.txt | wc -l)
[ "$frames" -ge 5 ] || { echo "the drag showed $frames frames"; exit 1; }
sort -n -c drag.txt || { echo "the drag's frames went back: $(tr '\n' ' ' <drag.txt)"; exit 1; }

# A double click on the picture: full screen, and again: back.
xdotool mousemove --window "$window" 480 300
before=$(count fullscreen)
xdotool click --repeat 2 --delay 80 1
[ "$(next fullscreen "$before")" = 1 ] || { echo "a double click did not go full screen"; exit 1; }
xdotool click --repeat 2 --delay 80 1
[ "$(next fullscreen $((before + 1)))" = 0 ] || { echo "a second double click stayed full screen"; exit 1; }

key ctrl+q
wait $show || { echo "exit code $?"; exit 1; }

same_as_headless "$middle" "$back"
echo "ok: clicked to $middle of $length, wheel to $back and back, $frames frames in the drag"
