#!/usr/bin/env bash
# The manual pages render with no warning (mandoc's lint and groff -ww) and as man -l shows
# them, and each names every option its program's --help names, and none that it does not.
# usage: manual_pages.sh PAGES_DIR ZORVEN.EXE ZORVEN-LIST ZORVEN-PACK
set -euo pipefail
pages=$1 show=$2 list=$3 pack=$4
failed=0
for page in "$pages"/zorven.6 "$pages"/zorven-list.1 "$pages"/zorven-pack.1; do
    name=$(basename "$page")
    lint=$(mandoc -T lint -W warning "$page" 2>&1 || true)
    [ -z "$lint" ] || { echo "$name: mandoc -T lint: $lint"; failed=1; }
    groff_said=$(groff -ww -man -Tutf8 -z "$page" 2>&1 || true)
    [ -z "$groff_said" ] || { echo "$name: groff -ww: $groff_said"; failed=1; }
    man_said=$(MANWIDTH=80 man -l "$page" 2>&1 >/dev/null || true)
    [ -z "$man_said" ] || { echo "$name: man -l: $man_said"; failed=1; }
done

# The options a text names: --word, in roff written \-\-word.
options() { sed 's/\\-/-/g' | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u; }
check() {
    local program=$1 page=$2 helped paged missing extra
    # --help itself counts as named: a usage text need not list the option that shows it.
    helped=$( ("$program" --help 2>&1; echo --help) | options)
    paged=$(options <"$pages/$page")
    missing=$(comm -23 <(echo "$helped") <(echo "$paged"))
    extra=$(comm -13 <(echo "$helped") <(echo "$paged"))
    for o in $missing; do echo "$page does not name $o, which $(basename "$program") --help names"; failed=1; done
    for o in $extra; do echo "$page names $o, which $(basename "$program") --help does not"; failed=1; done
}
check "$show" zorven.6
check "$list" zorven-list.1
check "$pack" zorven-pack.1
[ $failed -eq 0 ] && echo "ok: three pages render cleanly and name what --help names"
exit $failed
