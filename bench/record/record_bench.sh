#!/usr/bin/env bash
# Records the whole show headless in both formats at 1600x1200 and at 640x480 and prints a
# table: wall time as a multiple of the show's real time, CPU seconds of the launcher and its
# children (user + sys), file size and peak memory.
#
#   bench/record/record_bench.sh [BUILD_DIR] [QUALITY]
#
# BUILD_DIR defaults to build/ (it must hold ZORVEN.EXE); QUALITY is --record-quality for the
# .mp4 runs (default high). The videos go to a temporary folder, removed at the end. Needs
# ffprobe (Debian's ffmpeg) to count the frames written; peak memory needs GNU time (/usr/bin/time).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
quality="${2:-high}"
[ -x "$build/ZORVEN.EXE" ] || { echo "no ZORVEN.EXE in $build: build first" >&2; exit 1; }
command -v ffprobe >/dev/null || { echo "ffprobe is missing: install the Debian package ffmpeg" >&2; exit 1; }

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

printf '%-5s %-9s %7s %8s %7s %9s %7s %9s %8s\n' format size frames show_s wall_s x_real cpu_s file_MB rss_MB
for size in 1600x1200 640x480; do
  for ext in mp4 mkv; do
    video="$out/show-$size.$ext"
    options=(--headless --record "$video" --record-size "$size")
    [ "$ext" = mp4 ] && options+=(--record-quality "$quality")
    rss="-"
    start=$(date +%s.%N)
    if [ -x /usr/bin/time ]; then
      /usr/bin/time -f '%U %S %M' -o "$out/time" "$build/ZORVEN.EXE" "${options[@]}" \
        </dev/null >/dev/null 2>"$out/log" || { cat "$out/log" >&2; exit 1; }
      read -r user sys rss_kb <"$out/time"
      rss=$(awk -v k="$rss_kb" 'BEGIN { printf "%.0f", k / 1024 }')
    else
      TIMEFORMAT='%U %S'
      { time "$build/ZORVEN.EXE" "${options[@]}" </dev/null >/dev/null 2>"$out/log" ; } 2>"$out/time" \
        || { cat "$out/log" >&2; exit 1; }
      read -r user sys <"$out/time"
    fi
    end=$(date +%s.%N)
    frames=$(ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets \
      -of default=noprint_wrappers=1:nokey=1 "$video")
    bytes=$(stat -c %s "$video")
    awk -v ext="$ext" -v size="$size" -v frames="$frames" -v start="$start" -v end="$end" \
        -v user="$user" -v sys="$sys" -v bytes="$bytes" -v rss="$rss" 'BEGIN {
      show = frames / 70; wall = end - start
      printf "%-5s %-9s %7d %8.2f %7.1f %9.2f %7.1f %9.1f %8s\n", ext, size, frames, show, wall, show / wall,
             user + sys, bytes / 1e6, rss }'
    rm -f "$video"
  done
done
