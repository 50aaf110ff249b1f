#!/usr/bin/env bash
# Runs a command on an X server of its own: Xvfb on the first free display number, which it
# picks itself (-displayfd), so that tests running side by side never share or race for one.
# usage: with_xvfb.sh WIDTHxHEIGHT COMMAND [ARGS...]
set -euo pipefail
size=$1
shift
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
server=$!
trap 'kill $server 2>/dev/null || true; wait $server 2>/dev/null || true; rm -rf "$dir"' EXIT
for _ in $(seq 100); do
    [ -s "$dir/display" ] && break
    kill -0 $server 2>/dev/null || { echo "Xvfb did not start: $(cat "$dir/xvfb.log")"; exit 1; }
    sleep 0.1
done
[ -s "$dir/display" ] || { echo "Xvfb gave no display number"; exit 1; }
export DISPLAY=":$(head -n 1 "$dir/display")"
unset WAYLAND_DISPLAY
"$@"
