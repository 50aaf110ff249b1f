#!/usr/bin/env bash
# The README's gallery is what the current build draws: every picture of tools/gallery.sh's
# table drawn again and compared with docs/gallery/ pixel for pixel, so that a change to a part
# that changes its picture shows in review (make gallery draws them anew).
# usage: gallery_check.sh SOURCE_DIR ZORVEN.EXE
set -euo pipefail
src=$1 show=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$src/tools/gallery.sh" "$show" "$work"
failed=0
while read -r file retrace caption; do
    if [ ! -f "$src/docs/gallery/$file" ]; then
        echo "docs/gallery/$file is missing (make gallery draws it)"
        failed=1
        continue
    fi
    # Dimensions and every pixel: compare counts the pixels that differ at all.
    size_drawn=$(identify -format '%wx%h' "$work/$file")
    size_kept=$(identify -format '%wx%h' "$src/docs/gallery/$file")
    if [ "$size_drawn" != 640x480 ] || [ "$size_kept" != 640x480 ]; then
        echo "$file: drawn $size_drawn, kept $size_kept, both should be 640x480"
        failed=1
        continue
    fi
    differ=$(compare -metric AE "$work/$file" "$src/docs/gallery/$file" null: 2>&1 || true)
    if [ "$differ" != 0 ]; then
        echo "$file (r$retrace, $caption): $differ pixels differ from what this build draws; run make gallery and look"
        failed=1
    fi
done < <("$src/tools/gallery.sh" --list)
# No picture in the folder that the table no longer names.
for kept in "$src"/docs/gallery/*.png; do
    "$src/tools/gallery.sh" --list | awk '{ print $1 }' | grep -qx "$(basename "$kept")" ||
        { echo "docs/gallery/$(basename "$kept") is in no row of the gallery's table"; failed=1; }
done
[ $failed -eq 0 ] && echo "ok: the gallery is what this build draws"
exit $failed
