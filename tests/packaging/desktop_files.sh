#!/usr/bin/env bash
# The desktop entry and the metainfo pass their validators; the entry opens a file (%f) with
# the installed command, and the metainfo names the entry and a caption for every screenshot.
# usage: desktop_files.sh DESKTOP_ENTRY METAINFO
set -euo pipefail
entry=$1 metainfo=$2
desktop-file-validate "$entry"
appstreamcli validate --no-net "$metainfo"
grep -qx 'Exec=zorven %f' "$entry" || { echo "the entry's Exec is not 'zorven %f'"; exit 1; }
grep -qx 'Icon=zorven' "$entry" || { echo "the entry's Icon is not zorven"; exit 1; }
shots=$(grep -c '<screenshot[ >]' "$metainfo")
captions=$(grep -c '<caption>[^<]' "$metainfo")
[ "$shots" -gt 0 ] && [ "$shots" -eq "$captions" ] || { echo "$shots screenshots, $captions captions"; exit 1; }
grep -q "<launchable type=\"desktop-id\">$(basename "$entry")</launchable>" "$metainfo" ||
    { echo "the metainfo does not launch $(basename "$entry")"; exit 1; }
echo "ok: the entry and the metainfo are valid"
