#!/usr/bin/env bash
# The bash completion offers every option --help names, the names the value options take (the
# scalers, renderers, paces and qualities --help lists) and the show's parts for --start and
# --only, from the container beside the command.
# usage: completion.sh COMPLETION_FILE ZORVEN.EXE PART...   (the parts in playlist order)
set -uo pipefail
completion=$1 show=$2
shift 2
parts=("$@")
source "$completion"
cd "$(mktemp -d)"  # no ZORVEN.EXE here: the parts come from the container beside the command
trap 'rm -rf "$PWD"' EXIT
failed=0
# Completes the words given, the last one being completed; prints the offers one a line.
offers() {
    COMP_WORDS=("$show" "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _zorven
    printf '%s\n' "${COMPREPLY[@]}" | sort
}
expect() {
    local what=$1 want got
    shift
    want=$(printf '%s\n' "${expected[@]}" | sort)
    got=$(offers "$@")
    [ "$got" = "$want" ] || { echo "$what: offered [$(echo $got)], want [$(echo $want)]"; failed=1; }
}
help=$("$show" --help)
# The names the help gives an option in the form "--option a|b|c".
listed() { echo "$help" | sed -n "s/^  $1 \([a-z|-]*\).*/\1/p" | tr '|' '\n'; }

mapfile -t expected < <(echo "$help" | grep -oE -- '--[a-z][a-z-]*' | sort -u)
expect "every option" --
expected=(--scale)
expect "--sc" --sc
for option in --scale --renderer --pace; do
    mapfile -t expected < <(listed "$option")
    [ ${#expected[@]} -ge 2 ] || { echo "--help lists no names for $option"; failed=1; }
    expect "$option" "$option" ""
done
expected=(pixel-perfect)
expect "--scale=p" --scale = p
# The qualities as --help's paragraph on --record-quality names them (its lines up to the next
# option).
expected=(high best small fast)
quality_help=$(echo "$help" | awk '/^  --record-quality/ {on = 1; print; next} /^  --/ {on = 0} on')
for q in "${expected[@]}"; do
    echo "$quality_help" | grep -qw -- "$q" || { echo "--help's --record-quality does not name $q"; failed=1; }
done
expect "--record-quality" --record-quality ""
expected=("${parts[@]}")
expect "--start" --start ""
mapfile -t expected < <(printf '%s\n' "${parts[@]}" | grep '^F')
expect "--start F" --start F
mapfile -t expected < <(printf '%s\n' "${parts[@]}" | grep '^3' | sed 's/^/TUNNEL6.EXE,/')
expect "--only TUNNEL6.EXE,3" --only TUNNEL6.EXE,3
[ $failed -eq 0 ] && echo "ok: options, names and parts completed"
exit $failed
