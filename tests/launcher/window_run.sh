#!/usr/bin/env bash
# The launcher in a real window on its own X server: keys typed into the window reach a part,
# F12 saves a screenshot, Ctrl+Q ends the show at once and leaves no part running, and the
# retrace waits keep to the show's clock against the wall clock; the record options are refused
# when a window, not a recording, shows the show.
# usage: window_run.sh PACK LAUNCHER FIXTURE_PART   (on an X server: tests/support/with_xvfb.sh)
set -euo pipefail
pack=$1 launcher=$2 fixture=$3
work=$(mktemp -d)
home=$(mktemp -d)  # the user's home, with the pictures folder set by the desktop's settings
show=
trap 'kill $show 2>/dev/null || true; rm -rf "$work" "$home"' EXIT
mkdir -p "$home/.config"
echo 'XDG_PICTURES_DIR="$HOME/Pictures"' >"$home/.config/user-dirs.dirs"
"$pack" --out "$work/ZORVEN.EXE" --launcher "$launcher" \
        --part WAITKEY.EXE="$fixture" --part SPIN.EXE="$fixture" >/dev/null

source "$(dirname "$0")/../support/wait_for.sh"
cd "$work"
started=$(date +%s.%N)
env -u XDG_CONFIG_HOME -u XDG_PICTURES_DIR HOME="$home" ./ZORVEN.EXE --window --trace trace.txt >out.txt 2>err.txt &
show=$!
wait_for_window >/dev/null || { echo "no window appeared: $(cat err.txt)"; exit 1; }

# A key typed into the window goes into the BIOS buffer, where the waiting part reads it.
xdotool key a
wait_for "grep -q '^key ' out.txt" || { echo "the part got no key: $(cat out.txt)"; exit 1; }
grep -qx 'key 1E61' out.txt || { echo "the part did not get the key: $(cat out.txt)"; exit 1; }

# The next part spins for ever; Ctrl+Q ends the show at once.
wait_for "[ -s spin.pid ]" || { echo "the second part never started"; exit 1; }
spin=$(cat spin.pid)
# F12 keeps the screen: a frame dump in Zorven/ of the pictures folder, named as the person
# would type it; nothing beside the show; and the key never reaches the part.
xdotool key F12
wait_for "grep -q 'screenshot' err.txt" || { echo "F12 saved no screenshot: $(cat err.txt)"; exit 1; }
line=$(grep -m1 'screenshot' err.txt)
shot=$(echo "$line" | sed -n 's/.*ZORVEN: screenshot ~\/\(Pictures\/Zorven\/[0-9]*\.png\)$/\1/p')
[ -n "$shot" ] && [ -f "$home/$shot" ] || { echo "F12: $line"; exit 1; }
[ ! -e screenshots ] || { echo "F12 wrote into the show's folder"; exit 1; }
xdotool key ctrl+q
wait_for "! kill -0 $show 2>/dev/null" || { echo "the show did not end on Ctrl+Q"; exit 1; }
wait $show && code=0 || code=$?
ended=$(date +%s.%N)
[ "$code" -eq 0 ] || { echo "exit code $code: $(cat err.txt)"; exit 1; }
if kill -0 "$spin" 2>/dev/null; then echo "the running part $spin was left behind"; exit 1; fi
grep -q 'morbid' out.txt && { echo "Ctrl+Q should end the show without the closing line"; exit 1; }
# Paced: retrace n begins n/70 s into the show, which ran no longer than the wall time from its
# start to its end, so no traced retrace lies beyond 70 a second of that (waits that returned at
# once would run thousands ahead); and each of SPIN's waits returned at a later retrace.
awk -F'\t' -v started="$started" -v ended="$ended" '
    $3 == "SPIN.EXE" && $4 == "retrace" { if (waits > 0 && $1 <= previous) again = 1; previous = $1; ++waits }
    $1 > last { last = $1 }
    END {
        if (waits < 2) { print "SPIN.EXE traced " waits " retrace waits"; exit 1 }
        if (again) { print "a retrace wait of SPIN.EXE returned in a retrace already passed"; exit 1 }
        wall = ended - started
        if (last > 70 * wall + 2) { printf "retrace %d traced within %.2f s of wall time\n", last, wall; exit 1 }
    }' trace.txt

# With a window there is no recording for the record options to apply to: refused, exit 2.
for option in --record-quality=best --record-size=640x480; do
    ./ZORVEN.EXE "$option" >out.txt 2>err.txt && code=0 || code=$?
    [ "$code" -eq 2 ] && grep -q "^ZORVEN: ${option%%=*} goes with a recording" err.txt ||
        { echo "$option with a window: exit $code: $(cat err.txt)"; exit 1; }
done
echo "ok: key reached the part, Ctrl+Q ended the show, no part left running, waits paced," \
     "record options without a recording refused"
