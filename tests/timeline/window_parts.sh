#!/usr/bin/env bash
# Seeks into other parts in a real window, once the survey's checkpoints are taken over: each
# goes on from the latest of them at or before its target (no part in between is computed, the
# part sought is not started again) and lands on the frame a headless run has there, byte for
# byte. Nothing of the show's processes is left after a quit, a SIGTERM or even a SIGKILL.
# usage: window_parts.sh SHOW_DIR   (on an X server: tests/support/with_xvfb.sh)
source "$(dirname "$0")/window_show.sh"
show_in_window "$1" --start r5000
# Paused at once: the survey's checkpoints are taken over while the picture is held.
paused=$(key_then ctrl+p paused)
wait_for '[ -n "$(traced adopted)" ]' 60 || { echo "the survey's checkpoints were never taken over"; exit 1; }
[ "$(traced adopted)" -gt 0 ] || { echo "the survey left no checkpoints"; exit 1; }

# The trace's events after its line N, one a line: "EVENT ARGS".
events_after() { awk -F'\t' -v n="$1" 'NR > n { print $4 " " $5 }' trace.txt; }
# Seeks with KEY, checks that the part holding the target went on from a checkpoint of its own
# at or before it (a second before it, unless the part's clock made one long move there), without
# any part started on the way; prints the target.
seek_by_checkpoint() {
    local lines target part from
    lines=$(wc -l <trace.txt)
    target=$(key_then "$1" seekshown | cut -d' ' -f1)
    part=$(awk -F'\t' -v t="$target" '$4 == "seekshown" && $5 ~ "^" t " " { p = $3 } END { print p }' trace.txt)
    from=$(events_after "$lines" | awk -v p="$part" '$1 == "checkpoint" && $2 == p { print $3 }' | tail -n 1)
    [ -n "$from" ] && [ "$from" -le "$target" ] ||
        { echo "the seek to $target did not go on from a checkpoint of $part before it: $(events_after "$lines" | grep -E '^(checkpoint|start|seek) ' | tr '\n' ';')" >&2; return 1; }
    events_after "$lines" | grep -q '^start ' && { echo "the seek to $target started a part" >&2; return 1; }
    echo "$target"
}

on=$(seek_by_checkpoint ctrl+shift+Right)  # a minute on, into the flag part
[ "$on" -eq $((paused + 4200)) ] || { echo "a minute on from $paused went to $on"; exit 1; }
[ "$(shot)" = "$on" ] || { echo "F12 after the seek to $on saved another retrace"; exit 1; }
key_then ctrl+shift+Left seekshown >/dev/null
back=$(seek_by_checkpoint ctrl+shift+Left)  # two minutes back, into the first part
[ "$back" -eq $((on - 8400)) ] || { echo "two minutes back from $on went to $back"; exit 1; }
[ "$(shot)" = "$back" ] || { echo "F12 after the seek to $back saved another retrace"; exit 1; }

# Quit: every process the launcher had is gone with it.
children=$(ps -o pid= --ppid "$show")
[ "$(echo "$children" | wc -w)" -gt 10 ] || { echo "the launcher has only these children: $children"; exit 1; }
key ctrl+q
wait $show || { echo "exit code $?"; exit 1; }
show=
left() { for pid in $children; do [ -e "/proc/$pid" ] && echo "$pid"; done; }
[ -z "$(left)" ] || { echo "left after a quit: $(left)"; exit 1; }
same_as_headless "$on"
rm -rf ref
same_as_headless "$back"

# SIGTERM, and SIGKILL (the copies then end by themselves, within a few seconds).
for signal in TERM KILL; do
    rm -f trace.txt
    ./ZORVEN.EXE --window --trace trace.txt --start r5000 >/dev/null 2>err.txt &
    show=$!
    wait_for '[ -n "$(traced adopted 2>/dev/null)" ]' 60 || { echo "no checkpoints taken over for SIG$signal"; exit 1; }
    children=$(ps -o pid= --ppid "$show")
    kill -s "$signal" "$show"
    status=0
    wait $show || status=$?
    show=
    [ "$signal" = KILL ] || [ "$status" -eq 143 ] || { echo "exit code $status after SIGTERM"; exit 1; }
    wait_for '[ -z "$(left)" ]' 30 || { echo "left after SIG$signal: $(left)"; exit 1; }
done
echo "ok: seeks to $on and $back from checkpoints, frames as headless, nothing left"
