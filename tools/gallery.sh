#!/usr/bin/env bash
# Draws the README's gallery: one 640 x 480 picture for each part at a telling retrace and one
# of the closing screen, each the frame a whole headless run has there, through the sharp scaler
# (a one-frame lossless recording at 640 x 480, its frame saved as PNG).
# usage: gallery.sh ZORVEN.EXE OUT_DIR      (make gallery: into docs/gallery)
#        gallery.sh --list                   the table: file, retrace, caption
set -euo pipefail

# file          retrace  caption
table='01-intro.png     805  the intro: the emblem turns and zooms over the plasma
02-tunnel.png    1905  the tunnel: a brick texture through two lookup pictures
03-torus.png     2648  the torus: Gouraud-shaded, turning in the light
04-smarty.png    3260  the translucent object, trailing its earlier frames
05-overblend.png 3553  the overblend: a ringed planet and its moon in orbit
06-island.png    4634  the landscape: a flight low over the height-mapped island
07-fire.png      4939  the fire burning under the members title
08-members.png   6683  the member list: a name on the morphing mesh over the member card
09-flag.png      9508  the flag waving in front of the text scroller
10-closing.png  13600  the closing line on the text screen, waiting for a key'

if [ "${1:-}" = "--list" ]; then
    echo "$table"
    exit 0
fi
[ $# -eq 2 ] || { echo "usage: gallery.sh ZORVEN.EXE OUT_DIR" >&2; exit 2; }
show=$(realpath "$1") out=$2
mkdir -p "$out"
out=$(realpath "$out")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
while read -r file retrace caption; do
    "$show" --start "r$retrace" --duration r1 --record-size 640x480 --record "$work/frame.mkv" \
        </dev/null >/dev/null 2>"$work/err.txt" || { echo "gallery.sh: r$retrace: $(cat "$work/err.txt")" >&2; exit 1; }
    ffmpeg -nostdin -loglevel error -y -i "$work/frame.mkv" -frames:v 1 -pix_fmt rgb24 "$work/$file"
    mv "$work/$file" "$out/$file"
    rm -f "$work/frame.mkv"
done <<<"$table"
