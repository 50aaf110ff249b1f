# Sourced by the window tests: starts the show in a window in a folder of its own, traced, and
# gives `key` (types a key into the window), `key_then KEY EVENT` (types KEY and waits for the
# next EVENT line of the trace, printing its arguments), `shot` (F12, waiting for the
# launcher's "screenshot" line; prints the shot's retrace) and `shot_path N` (the file of the
# Nth screenshot, as the launcher named it). Screenshots go to pictures/Zorven/ in the show's
# folder, set as the pictures folder in a settings folder of the test's own.
# usage: show_in_window SHOW_DIR LAUNCHER_OPTIONS...
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/wait_for.sh"
work=$(mktemp -d)
show=
trap 'status=$?; [ $status -ne 0 ] && [ -f "$work/err.txt" ] && echo "launcher said: $(cat "$work/err.txt")"; [ -z "$show" ] || kill $show 2>/dev/null || true; rm -rf "$work"' EXIT

show_in_window() {
    local dir=$1
    shift
    cd "$work"
    ln -s "$dir/ZORVEN.EXE" ZORVEN.EXE
    mkdir config
    echo "XDG_PICTURES_DIR=\"$work/pictures\"" >config/user-dirs.dirs
    XDG_CONFIG_HOME="$work/config" ./ZORVEN.EXE --window --trace trace.txt "$@" >out.txt 2>err.txt &
    show=$!
    window=$(wait_for_window) || { echo "no window appeared"; exit 1; }
}

key() { xdotool key "$1"; }

# The arguments of every trace line with this event, one a line.
traced() { awk -F'\t' -v event="$1" '$4 == event { print $5 }' trace.txt; }

key_then() {
    local key=$1 event=$2 before
    before=$(traced "$event" | wc -l)
    key "$key"
    wait_for "[ \$(traced $event | wc -l) -gt $before ]" || {
        echo "no '$event' in the trace after $key" >&2
        return 1
    }
    traced "$event" | sed -n "$((before + 1))p"
}

# The launcher's lines about screenshots: "screenshot PATH" or "no screenshot: ...". A second
# shot of one retrace is NNNNNN-2.png.
shots() { grep -c 'screenshot' err.txt || true; }
shot_path() {
    grep 'screenshot' err.txt | sed -n "$1p" |
        sed -n 's/.*ZORVEN: screenshot \(pictures\/Zorven\/[0-9]*\(-[0-9]*\)\?\.png\)$/\1/p'
}
shot() {
    local before path name
    before=$(shots)
    key F12
    wait_for "[ \$(shots) -gt $before ]" || { echo "F12 saved no screenshot: $(cat err.txt)" >&2; return 1; }
    path=$(shot_path $((before + 1)))
    [ -n "$path" ] && [ -f "$path" ] || { echo "F12: $(grep screenshot err.txt | sed -n "$((before + 1))p")" >&2; return 1; }
    name=$(basename "$path" .png)
    echo $((10#${name%%-*}))
}

# The screenshots of the retraces named are the frames of a headless run at the same retraces,
# byte for byte (a screenshot is a frame dump). usage: same_as_headless RETRACE...
same_as_headless() {
    local first=$1 last=$1 n name
    for n in "$@"; do
        [ "$n" -lt "$first" ] && first=$n
        [ "$n" -gt "$last" ] && last=$n
    done
    ./ZORVEN.EXE --frames ref --frame-range "$first:$last" >/dev/null
    for n in "$@"; do
        name=$(printf '%06d.png' "$n")
        cmp -s "pictures/Zorven/$name" "ref/$name" || { echo "retrace $n in the window differs from the headless frame"; exit 1; }
    done
}
