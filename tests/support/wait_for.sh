# Sourced by the window tests: waiting for the event a step needs instead of for a while.
# wait_for CONDITION [SECONDS]: runs the shell command CONDITION every 50 ms until it succeeds;
# fails when it still has not after SECONDS (default 30), a bound no healthy run comes near.
wait_for() {
    local deadline=$((SECONDS + ${2:-30}))
    until eval "$1"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# The window whose title begins with "Zorven", once it is on the screen (the renderer probe's
# hidden, untitled window never matches), with the keyboard's focus.
wait_for_window() {
    local id
    id=$(timeout "${1:-30}" xdotool search --sync --onlyvisible --name '^Zorven' | head -n 1) || return 1
    [ -n "$id" ] || return 1
    xdotool windowfocus --sync "$id" >/dev/null 2>&1 || true
    echo "$id"
}
