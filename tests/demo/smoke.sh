#!/usr/bin/env bash
# Starts the real demo executable under a virtual X display and checks from outside which
# windows it shows; then asks it to close, as a session manager would, and expects a clean end.
set -euo pipefail
exe=${1:?usage: smoke.sh path/to/console_demo}

xvfb=""
demo=""
cleanup() {
    [ -n "$demo" ] && kill -KILL "$demo" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
# Another run may take the same free number a moment before ours: then our server exits, and
# the next number is tried.
for n in $(seq 130 160); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do
        kill -0 "$xvfb" 2>/dev/null || break
        xdpyinfo >/dev/null 2>&1 && sleep 0.2 && kill -0 "$xvfb" 2>/dev/null && break 2
        sleep 0.1
    done
    kill "$xvfb" 2>/dev/null || true
    xvfb=""
done
[ -n "$xvfb" ] || { echo "demo smoke test: could not start Xvfb" >&2; exit 1; }

QT_QPA_PLATFORM=xcb "$exe" &
demo=$!

shown() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
for _ in $(seq 100); do
    shown "Console Demo" && shown "First Console" && break
    sleep 0.1
done

fail() { echo "demo smoke test: $*" >&2; exit 1; }
shown "Console Demo" || fail "the window \"Console Demo\" is not shown"
shown "First Console" || fail "the window \"First Console\" is not shown"
shown "Second Console" && fail "the window \"Second Console\" is shown"
geometry=$(xwininfo -id "$(xdotool search --onlyvisible --name '^First Console$' | head -1)")
grep -q 'Absolute upper-left X:  0$' <<<"$geometry" || fail "\"First Console\" is not at the left edge"
grep -q 'Width: 300$' <<<"$geometry" || fail "\"First Console\" is not 300 wide"

kill -TERM "$demo"
status=0
wait "$demo" || status=$?
demo=""
[ "$status" -eq 0 ] || fail "the demo ended with status $status"
echo "demo smoke test passed"
