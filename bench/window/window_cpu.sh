#!/usr/bin/env bash
# What watching the show in a window costs: the show runs in a window on its own Xvfb (no GPU),
# from the flag part on, and this reports the CPU share of the launcher and its parts together
# (the X server not counted) during the flag part and during the closing line's key wait, and
# the launcher's peak resident memory (VmHWM), for each screen size and renderer.
#
# usage: bench/window/window_cpu.sh [ZORVEN.EXE]        (default: ./ZORVEN.EXE, else build/ZORVEN.EXE)
# environment: SCREENS="800x600 1280x1024" (the window is the largest whole multiple of 320 x 240
#   that fits: 640 x 480 and 1280 x 960), RENDERERS="gpu software", FLAG_SECONDS=10,
#   WAIT_SECONDS=20, SETTLE_SECONDS=4 (past the 3 s the bar shows at start), BAR=hidden (or
#   shown: the mouse is moved over the picture twice a second while measuring, so the pointer
#   and the bar stay up).
# Needs xvfb, xdotool and python3. Not a test: it takes about a minute a screen and renderer.
set -euo pipefail

exe=${1:-}
if [ -z "$exe" ]; then
    if [ -x ./ZORVEN.EXE ]; then exe=./ZORVEN.EXE; else exe=build/ZORVEN.EXE; fi
fi
[ -x "$exe" ] || { echo "no show at $exe" >&2; exit 2; }
exe=$(realpath "$exe")
screens=${SCREENS:-"800x600 1280x1024"}
renderers=${RENDERERS:-"gpu software"}
flag_seconds=${FLAG_SECONDS:-10}
wait_seconds=${WAIT_SECONDS:-20}
settle=${SETTLE_SECONDS:-4}
bar=${BAR:-hidden}

work=$(mktemp -d)
xvfb=""
show=""
cleanup() {
    [ -n "$show" ] && kill "$show" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# CPU time in nanoseconds of a process, its threads and its children, live or reaped:
# schedstat of every task of the process and of its live children, plus the reaped children's
# times (cutime + cstime, in clock ticks).
cpu_ns() {  # cpu_ns PID [self]: with "self", the launcher alone (its threads, no parts)
    python3 - "$1" "${2:-all}" <<'EOF'
import os, sys
pid, which = sys.argv[1], sys.argv[2]
tick = os.sysconf("SC_CLK_TCK")
def tasks(p):
    total = 0
    try:
        for t in os.listdir(f"/proc/{p}/task"):
            with open(f"/proc/{p}/task/{t}/schedstat") as f:
                total += int(f.read().split()[0])
    except (FileNotFoundError, ProcessLookupError):
        pass
    return total
def stat(p):
    with open(f"/proc/{p}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()
total = tasks(pid)
if which == "self":
    print(total)
    sys.exit()
fields = stat(pid)
total += (int(fields[13]) + int(fields[14])) * 10**9 // tick  # cutime, cstime
for p in os.listdir("/proc"):
    if p.isdigit() and p != pid:
        try:
            if stat(p)[1] == pid:
                total += tasks(p) + (int(stat(p)[13]) + int(stat(p)[14])) * 10**9 // tick
        except (FileNotFoundError, ProcessLookupError, IndexError):
            pass
print(total)
EOF
}

alive() {
    kill -0 "$1" 2>/dev/null && return 0
    local code=0
    wait "$1" 2>/dev/null || code=$?
    echo "the show ended by itself (exit $code): $(tail -n 3 "$work/err.txt")" >&2
    grep -P '\t(start|exit|signal|keyread|text)\t' "$work/trace.txt" | tail -n 5 >&2
    exit 1
}

# The CPU share, in per cent of one core, over `seconds` of wall time: launcher and parts
# together, then (after a slash) the launcher alone.
measure() {
    local pid=$1 seconds=$2
    local c0 s0 t0 c1 s1 t1
    alive "$pid"
    local mover=""
    if [ "$bar" = shown ]; then
        (while :; do
            xdotool mousemove --window "$window" 300 200 2>/dev/null
            sleep 0.25
            xdotool mousemove --window "$window" 310 210 2>/dev/null
            sleep 0.25
        done) &
        mover=$!
        sleep 0.5
    fi
    c0=$(cpu_ns "$pid"); s0=$(cpu_ns "$pid" self); t0=$(date +%s%N)
    sleep "$seconds"
    [ -z "$mover" ] || { kill "$mover"; wait "$mover" 2>/dev/null || true; }
    alive "$pid"
    c1=$(cpu_ns "$pid"); s1=$(cpu_ns "$pid" self); t1=$(date +%s%N)
    python3 -c "print(f'{100 * ($c1 - $c0) / ($t1 - $t0):.2f}/{100 * ($s1 - $s0) / ($t1 - $t0):.2f}')"
}

wait_for() {  # wait_for SECONDS COMMAND...
    local limit=$1; shift
    for _ in $(seq $((limit * 10))); do "$@" && return 0; sleep 0.1; done
    return 1
}

start_xvfb() {
    local fifo=$work/displayfd
    rm -f "$fifo"; mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
    xvfb=$!
    local number
    read -r number <"$fifo"
    export DISPLAY=:$number
}

# Starts the show at the flag part: --start FAHNE.EXE (what comes before it is computed unseen,
# so the trace shows every part start; the flag part's is the one waited for).
start_show() {
    local renderer=$1
    rm -f "$work/trace.txt"
    (cd "$(dirname "$exe")" && exec "$exe" --window --renderer "$renderer" --start FAHNE.EXE \
        --trace "$work/trace.txt" >"$work/out.txt" 2>"$work/err.txt") &
    show=$!
    if wait_for 30 grep -q $'\tstart\tFAHNE.EXE' "$work/trace.txt" 2>/dev/null; then
        starts_with=--start
        return 0
    fi
    kill "$show" 2>/dev/null || true; wait "$show" 2>/dev/null || true; show=""
    echo "the show did not start at the flag part: $(cat "$work/err.txt")" >&2
    return 1
}

echo "CPU in per cent of one core: launcher and part together / the launcher alone"
printf '%-10s %-9s %-9s %-15s %13s %13s %9s\n' screen window renderer drawn-by flag-%cpu wait-%cpu VmHWM-MB
for screen in $screens; do
    for renderer in $renderers; do
        # A server of its own for each run: no key or window of one run reaches the next.
        start_xvfb "$screen"
        start_show "$renderer"
        # The launcher is the show's process; the part runs as its child.
        launcher=$show
        window=$(timeout 20 xdotool search --sync --pid "$launcher" --name '^Zorven' | head -n 1)
        size=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}')
        # What draws: the GL driver is loaded into the launcher only on the GPU path.
        if grep -q -E 'swrast_dri|libgallium|libGLX_mesa|_dri\.so' "/proc/$launcher/maps"; then
            drawn="gpu-renderer"
        else
            drawn="window-surface"
        fi
        sleep "$settle"
        flag=$(measure "$launcher" "$flag_seconds")
        grep -q $'FAHNE.EXE\texit\t' "$work/trace.txt" && flag="$flag(ended)"
        # A key ends the flag part early (it reads it, then fades out); then the closing line
        # waits for another.
        for _ in $(seq 10); do
            xdotool key --window "$window" space 2>/dev/null || true
            wait_for 2 grep -q -E $'FAHNE.EXE\t(keyread|exit)' "$work/trace.txt" && break
        done
        wait_for 30 grep -q $'KELPRUN.EXE\ttext\t' "$work/trace.txt" || { echo "the closing line never came" >&2; exit 1; }
        sleep "$settle"
        closing=$(measure "$launcher" "$wait_seconds")
        hwm=$(awk '/VmHWM/ {printf "%.1f", $2 / 1024}' "/proc/$launcher/status")
        printf '%-10s %-9s %-9s %-15s %13s %13s %9s\n' "$screen" "$size" "$renderer" "$drawn" "$flag" "$closing" "$hwm"
        kill "$launcher"
        wait "$launcher" 2>/dev/null || true
        show=""
        kill "$xvfb"; wait "$xvfb" 2>/dev/null || true; xvfb=""
    done
done
echo "started with $starts_with FAHNE.EXE; $flag_seconds s of the flag part, $wait_seconds s of the closing wait; the bar $bar; $(nproc) cores"
