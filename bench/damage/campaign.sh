#!/usr/bin/env bash
# A damage campaign: damaged copies of the built container played headless, their outcomes counted.
#
#   bench/damage/campaign.sh BUILD_DIR N [SEED]
#
# Makes N damaged copies of BUILD_DIR/ZORVEN.EXE, a third each of three kinds spread over the
# whole file: one random byte replaced, a burst of 2 to 256 random bytes, the file cut at a
# random length. The damage follows from SEED alone (a number; the time by default, printed),
# so that a run, and any case of it, can be made again. Each copy is played by the intact
# launcher of BUILD_DIR from a folder of its own (the show opens the container by its name in
# the current folder), headless with --pace fast, under a time limit. In a sanitizer build
# (make debug) every process writes its sanitizer reports to files of its own, so that a report
# of the launcher is told apart from one of a part.
#
# Outcomes, one per run, the first that applies:
#   hang               the time limit was hit
#   launcher report    a sanitizer report from the launcher process
#   launcher crash     the launcher ended by a signal (exit status 129 to 192)
#   refused (255)      exit 255 with "Error loading Datafile!"
#   exit 255, other    exit 255 with anything else
#   exit 0, messages   exit 0, with messages on standard error (a part skipped, ended by a signal,
#                      timed out)
#   exit 0, quiet      exit 0 and nothing said
#   exit N             any other exit code
# and, counted apart, the runs in which a part process made a sanitizer report.
#
# A hang, a launcher report or a launcher crash is a fault: each is listed with its case number,
# and its damaged copy and output are kept under the work folder (printed at the end).
# Environment: JOBS (parallel runs, default 4), LIMIT (seconds a run may take; default 60, 300
# in a sanitizer build), WORK (the work folder; a new one under /tmp by default).
# Not part of `make check`.
set -euo pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 BUILD_DIR N [SEED]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
count=$2
seed=${3:-$(date +%s)}
launcher="$build/ZORVEN.EXE"
if [ ! -f "$launcher" ]; then
  echo "$0: no $launcher (build it first)" >&2
  exit 2
fi
case "$count$seed" in *[!0-9]*)
  echo "$0: N and SEED are whole numbers" >&2
  exit 2
  ;;
esac

sanitized=no
grep -q "ZORVEN_SANITIZE:BOOL=ON" "$build/CMakeCache.txt" 2>/dev/null && sanitized=yes
jobs=${JOBS:-4}
limit=${LIMIT:-$([ $sanitized = yes ] && echo 300 || echo 60)}
work=${WORK:-$(mktemp -d /tmp/zorven-damage.XXXXXX)}
mkdir -p "$work/cases" "$work/faults"
size=$(stat -c %s "$launcher")

# A 31-bit linear congruential generator per case: case k's damage depends on SEED and k only.
rng=0
next() {
  rng=$(((rng * 1103515245 + 12345) % 2147483648))
}
# A number below $1 (up to 2^46), from two draws, in $r (no subshell: the state goes on).
r=0
below() {
  next
  local hi=$((rng >> 8))
  next
  local lo=$((rng >> 8))
  r=$((((hi << 23) | lo) % $1))
}

# Writes case k's damaged copy to $2/ZORVEN.EXE and prints what was done.
damage() {
  local k=$1 dir=$2
  rng=$(((seed * 7919 + k * 104729 + 1) % 2147483648))
  next
  cp "$launcher" "$dir/ZORVEN.EXE"
  chmod u+w "$dir/ZORVEN.EXE"
  local at length
  case $((k % 3)) in
  0)
    below "$size"
    at=$r
    below 256
    printf "$(printf '\\%03o' "$r")" |
      dd of="$dir/ZORVEN.EXE" bs=1 seek="$at" conv=notrunc status=none
    echo "byte at $at set to $r"
    ;;
  1)
    below 255
    length=$((2 + r))
    below $((size - length))
    at=$r
    local bytes="" i
    for ((i = 0; i < length; i++)); do
      below 256
      bytes+=$(printf '\\%03o' "$r")
    done
    printf "$bytes" | dd of="$dir/ZORVEN.EXE" bs=1 seek="$at" conv=notrunc status=none
    echo "burst of $length bytes at $at"
    ;;
  2)
    below "$size"
    at=$r
    truncate -s "$at" "$dir/ZORVEN.EXE"
    echo "cut at $at bytes of $size"
    ;;
  esac
}

# Plays case k; its outcome goes to cases/k.outcome.
play() {
  local k=$1 dir="$work/cases/$1"
  mkdir -p "$dir/reports"
  damage "$k" "$dir" >"$dir/damage"
  local rc=0
  (
    cd "$dir"
    export ASAN_OPTIONS="log_path=$dir/reports/asan${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
    export UBSAN_OPTIONS="log_path=$dir/reports/ubsan${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
    exec timeout -k 10 "$limit" sh -c 'echo $$ > launcher.pid; exec "$@"' sh \
      "$launcher" --headless --pace fast </dev/null >"$dir/out" 2>"$dir/err"
  ) || rc=$?
  local pid outcome part=no launcherReport=no report
  pid=$(cat "$dir/launcher.pid" 2>/dev/null || echo none)
  for report in "$dir"/reports/*; do
    [ -e "$report" ] || continue
    if [ "${report##*.}" = "$pid" ]; then launcherReport=yes; else part=yes; fi
  done
  if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
    outcome="hang"
  elif [ $launcherReport = yes ]; then
    outcome="launcher report"
  elif [ $rc -gt 128 ] && [ $rc -le 192 ]; then
    outcome="launcher crash"
  elif [ $rc -eq 255 ] && grep -q "Error loading Datafile!" "$dir/out" "$dir/err"; then
    outcome="refused (255)"
  elif [ $rc -eq 255 ]; then
    outcome="exit 255, other"
  elif [ $rc -eq 0 ] && [ -s "$dir/err" ]; then
    outcome="exit 0, messages"
  elif [ $rc -eq 0 ]; then
    outcome="exit 0, quiet"
  else
    outcome="exit $rc"
  fi
  case $outcome in
  hang | "launcher report" | "launcher crash")
    mv "$dir" "$work/faults/$k"
    dir="$work/faults/$k"
    ;;
  esac
  printf '%s\t%s\t%s\t%s\n' "$k" "$outcome" "$part" "$(cat "$dir/damage")" >"$work/$k.outcome"
  case $outcome in
  hang | "launcher report" | "launcher crash") ;;
  *) rm -rf "$dir" ;;
  esac
}

echo "damage campaign: $count copies of $launcher ($size bytes), seed $seed," \
  "sanitizer build: $sanitized, limit ${limit} s, $jobs at a time"
echo "again: $0 $1 $count $seed"
start=$(date +%s)
running=0
for ((k = 0; k < count; k++)); do
  play "$k" &
  running=$((running + 1))
  if [ $running -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

echo
printf '%-20s %6s\n' outcome runs
for outcome in "exit 0, quiet" "exit 0, messages" "refused (255)" "exit 255, other" \
  "launcher crash" "launcher report" hang; do
  printf '%-20s %6d\n' "$outcome" "$(cut -f2 "$work"/*.outcome | grep -cxF "$outcome" || true)"
done
{ cut -f2 "$work"/*.outcome | grep -E '^exit [0-9]+$' || true; } | sort | uniq -c |
  while read -r n what; do printf '%-20s %6d\n' "$what" "$n"; done
printf '%-20s %6d\n' "part reports (runs)" "$(cut -f3 "$work"/*.outcome | grep -cx yes || true)"
for kind in "byte at" "burst of" "cut at"; do
  printf '  %-18s %6d\n' "$kind ..." "$(cut -f4 "$work"/*.outcome | grep -c "^$kind" || true)"
done
faults=$(cut -f2 "$work"/*.outcome | grep -cE '^(hang|launcher report|launcher crash)$' || true)
echo "$count runs in $(($(date +%s) - start)) s; seed $seed; faults: $faults"
if [ "$faults" -gt 0 ]; then
  grep -hE $'\t(hang|launcher report|launcher crash)\t' "$work"/*.outcome | sort -n |
    while IFS=$'\t' read -r k outcome _ what; do
      echo "  case $k: $outcome ($what): $work/faults/$k"
    done
fi
echo "work folder: $work"
