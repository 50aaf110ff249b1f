# Sourced by the window tests: starts the show in a window in a folder of its own and gives
# `key` (types a key into the window) and `shot` (F12, waiting until the launcher says it saved
# the shot; prints the shot's retrace), with `again CHECK KEY...` to type a key again while what
# it does has not been seen (a loaded machine may not hand it to the window at once).
# usage: show_in_window SHOW_DIR LAUNCHER_OPTIONS...
set -euo pipefail
work=$(mktemp -d)
show=
trap 'status=$?; [ $status -ne 0 ] && [ -f "$work/err.txt" ] && echo "launcher said: $(cat "$work/err.txt")"; kill $show 2>/dev/null || true; rm -rf "$work"' EXIT

show_in_window() {
    local dir=$1
    shift
    cd "$work"
    ln -s "$dir/ZORVEN.EXE" ZORVEN.EXE
    ./ZORVEN.EXE --window --trace trace.txt "$@" >out.txt 2>err.txt &
    show=$!
    sleep 1.5  # the window that stays (a renderer probe may come and go first)
    window=$(timeout 20 xdotool search --sync --name '^Zorven' | tail -n 1) || { echo "no window appeared"; exit 1; }
    xdotool windowfocus --sync "$window" 2>/dev/null || true
}

key() { xdotool key --window "$window" "$1" 2>/dev/null || xdotool key "$1"; }
shots() { grep -c 'screenshot screenshots/' err.txt || true; }
shot() {
    local before; before=$(shots)
    for _ in $(seq 5); do
        key F12
        for _ in $(seq 20); do
            if [ "$(shots)" -gt "$before" ]; then
                grep 'screenshot screenshots/' err.txt | tail -n 1 | sed 's/.*screenshots\/0*\([0-9][0-9]*\)\.png/\1/'
                return 0
            fi
            sleep 0.1
        done
    done
    echo "F12 saved no screenshot: $(cat err.txt)" >&2
    return 1
}
