#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs each for a set time.
#
# usage: fuzz/run.sh BUILD FUZZ SECONDS [TARGET...]
#   BUILD    the show's build folder: its fuzz/seeds/ holds the seed corpora made from its
#            ZORVEN.EXE (the show's build makes them)
#   FUZZ     the fuzz build's folder: fuzz_<target> programs, corpus/<target>/ (grows from run
#            to run), crashes/<target>/ (inputs that crashed or hung), logs/<target>.log
#   SECONDS  time per target
# FUZZ_JOBS (default 4) targets run at once. Ends with a table of executions, coverage and
# crashes per target; exits 1 when a target found a crash: copy the input from crashes/<target>/
# into fuzz/regressions/<target>/ with the fix, so that the replay in CTest keeps it fixed.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:?usage: fuzz/run.sh BUILD FUZZ SECONDS [TARGET...]}
fuzz=${2:?usage: fuzz/run.sh BUILD FUZZ SECONDS [TARGET...]}
seconds=${3:?usage: fuzz/run.sh BUILD FUZZ SECONDS [TARGET...]}
shift 3
jobs=${FUZZ_JOBS:-4}

compiler=""
for candidate in clang++-14 clang++; do
  if command -v "$candidate" >/dev/null; then compiler=$candidate; break; fi
done
if [ -z "$compiler" ]; then
  echo "fuzz: no clang++ found; 'make deps' installs it (clang-14, libclang-rt-14-dev)" >&2
  exit 1
fi
ccompiler=${compiler/clang++/clang}

if [ ! -f "$fuzz/CMakeCache.txt" ]; then
  cmake -S fuzz -B "$fuzz" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_C_COMPILER="$ccompiler" >/dev/null
fi
cmake --build "$fuzz" -j"$jobs" >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for program in "$fuzz"/fuzz_*; do targets+=("${program##*/fuzz_}"); done
fi

# tmp/ holds the targets' scratch folders; a target that crashed leaves its own behind.
rm -rf "$fuzz/tmp"
mkdir -p "$fuzz/logs" "$fuzz/tmp"
run_one() {
  local name=$1
  local seeds="$build/fuzz/seeds/$name"
  if [ ! -d "$seeds" ]; then
    echo "fuzz: no seed corpus $seeds (build the show first)" >"$fuzz/logs/$name.log"
    return
  fi
  mkdir -p "$fuzz/corpus/$name" "$fuzz/crashes/$name"
  # The seeds, the regressions and the inputs kept from earlier runs start the run; new finds
  # go to corpus/.
  # Absolute paths: the targets work in a scratch folder of their own.
  local here
  here=$(realpath "$fuzz")
  local inputs=("$here/corpus/$name" "$(realpath "$seeds")")
  if [ -d "fuzz/regressions/$name" ]; then inputs+=("$(realpath "fuzz/regressions/$name")"); fi
  TMPDIR="$here/tmp" "$here/fuzz_$name" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$here/crashes/$name/" "${inputs[@]}" >"$here/logs/$name.log" 2>&1 || true
}

running=0
for name in "${targets[@]}"; do
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

found=0
printf '| target | executions | seconds | cov | ft | crashes |\n|---|---|---|---|---|---|\n'
for name in "${targets[@]}"; do
  log="$fuzz/logs/$name.log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  cov=$( (grep -o 'cov: [0-9]*' "$log" || true) | tail -1 | cut -d' ' -f2)
  ft=$( (grep -o 'ft: [0-9]*' "$log" || true) | tail -1 | cut -d' ' -f2)
  crashes=$(find "$fuzz/crashes/$name" -type f 2>/dev/null | wc -l)
  if [ "$crashes" -gt 0 ]; then found=1; fi
  printf '| %s | %s | %s | %s | %s | %s |\n' "$name" "${execs:-?}" "${took:-?}" "${cov:-?}" \
    "${ft:-?}" "$crashes"
done
if [ "$found" -ne 0 ]; then
  echo "fuzz: crash inputs under $fuzz/crashes/ (logs under $fuzz/logs/)" >&2
  exit 1
fi
