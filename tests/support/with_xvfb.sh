#!/usr/bin/env bash
# Runs a command on an X server of its own: Xvfb on the first free display number, which it
# picks itself (-displayfd), so that tests running side by side never share or race for one;
# -noreset: it does not restart (and refuse connections) each time its last client goes, as it
# would between the renderer probe and the window.
# usage: with_xvfb.sh WIDTHxHEIGHT COMMAND [ARGS...]
set -euo pipefail
size=$1
shift
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
server=$!
# The server may only notice SIGTERM when its wait for clients next returns (minutes later): it
# gets a second to go, then SIGKILL.
stop_server() {
    kill $server 2>/dev/null || true
    for _ in $(seq 10); do kill -0 $server 2>/dev/null || break; sleep 0.1; done
    kill -9 $server 2>/dev/null || true
    wait $server 2>/dev/null || true
    rm -rf "$dir"
}
trap stop_server EXIT
for _ in $(seq 100); do
    [ -s "$dir/display" ] && break
    kill -0 $server 2>/dev/null || { echo "Xvfb did not start: $(cat "$dir/xvfb.log")"; exit 1; }
    sleep 0.1
done
[ -s "$dir/display" ] || { echo "Xvfb gave no display number"; exit 1; }
export DISPLAY=":$(head -n 1 "$dir/display")"
unset WAYLAND_DISPLAY
"$@"
