#!/usr/bin/env bash
# How fast the whole show computes headless: its wall time as a multiple of the time it plays
# (retraces at 70 a second), then each part on its own (--only NAME), median of several runs.
#
#   bench/show/show_speed.sh [-n RUNS] [FOLDER ...]
#
# Each FOLDER holds a ZORVEN.EXE (default: build). With several folders the runs take turns
# (A B A B ...), so that a shared machine's changing pace falls on all of them alike, and each
# row shows them side by side. A part's row counts the whole process: the launcher's start,
# the part and the closing screen; the launcher's row is that start and closing screen alone.
set -euo pipefail

runs=5
if [[ ${1:-} == -n ]]; then
    runs=$2
    shift 2
fi
folders=("$@")
[[ ${#folders[@]} -gt 0 ]] || folders=(build)
for f in "${folders[@]}"; do
    [[ -x $f/ZORVEN.EXE ]] || { echo "no ZORVEN.EXE in $f" >&2; exit 2; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Wall microseconds of one headless run in FOLDER (the launcher reads the ZORVEN.EXE of the
# current folder, so it runs there).
wall() {
    local folder=$1
    shift
    local t0 t1
    t0=$(date +%s%N)
    (cd "$folder" && ./ZORVEN.EXE --headless "$@" >/dev/null 2>&1)
    t1=$(date +%s%N)
    echo "$(( (t1 - t0) / 1000 ))"
}

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# The playlist and the retraces of each part, from a traced run of the first folder: a part
# plays from its start event to its exit (or the signal that ended it); the show is the parts,
# as they play one after another, and then the closing screen.
(cd "${folders[0]}" && ./ZORVEN.EXE --headless --trace "$scratch/trace" >/dev/null 2>&1)
awk -F'\t' '$4 == "start" {s = $1; name = $3}
             ($4 == "exit" || $4 == "signal") && $3 == name {print name, $1 - s; last = $1}
             END {print "END", last, $1 - last}' "$scratch/trace" >"$scratch/parts"
total=$(awk '$1 == "END" {print $2}' "$scratch/parts")
closing=$(awk '$1 == "END" {print $3}' "$scratch/parts")
launcher=$(awk -F'\t' 'END {print $3}' "$scratch/trace")  # the closing screen's entry
mapfile -t parts < <(awk '$1 != "END" {print $1}' "$scratch/parts")

# Times ARGS... in every folder, `runs` turns each after a warm-up, into $scratch/KEY.<index>.
measure() {
    local key=$1
    shift
    for f in "${folders[@]}"; do wall "$f" "$@" >/dev/null; done
    for ((r = 0; r < runs; ++r)); do
        for i in "${!folders[@]}"; do wall "${folders[$i]}" "$@" >>"$scratch/$key.$i"; done
    done
}

row() {
    local label=$1 key=$2 retraces=$3 line i us
    line=$(printf '%-14s %8s' "$label" "$retraces")
    for i in "${!folders[@]}"; do
        us=$(median <"$scratch/$key.$i")
        line+=$(awk -v us="$us" -v r="$retraces" 'BEGIN {
            printf "   %8.3f s ", us / 1e6
            if (r > 0) printf "%7.0fx", r / 70 / (us / 1e6); else printf "%8s", ""
        }')
    done
    echo "$line"
}

header=$(printf '%-14s %8s' "" "retraces")
for f in "${folders[@]}"; do header+=$(printf '   %19s' "$f"); done
echo "$header"
measure show
row "whole show" show "$total"
# The launcher's own entry plays nothing but the closing screen: the cost in every part's row.
measure alone --only "$launcher"
row "(launcher)" alone ""
for p in "${parts[@]}"; do
    retraces=$(awk -v p="$p" '$1 == p {print $2; exit}' "$scratch/parts")
    measure "$p" --only "$p"
    row "$p" "$p" "$retraces"
done
echo "(median of $runs runs; x: the retraces' time at 70 a second over the wall time, the"
echo " whole show's the $total retraces of its parts, its closing screen's $closing left out; a"
echo " part's row is the whole process of --only NAME, the launcher's row included)"
