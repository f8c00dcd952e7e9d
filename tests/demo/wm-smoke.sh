#!/usr/bin/env bash
# Starts the real demo executable on the display given in DISPLAY, where a window manager
# runs, and checks from outside what a user sees: where the frames are, which window stays on
# top, that a click opens the second console, that a typed line reaches the host and that the
# close box only hides the window.
set -euo pipefail
exe=${1:?usage: wm-smoke.sh path/to/console_demo}
: "${DISPLAY:?wm-smoke.sh needs DISPLAY with a window manager}"

fail() { echo "demo window-manager test: $*" >&2; exit 1; }
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "no window manager runs on $DISPLAY"

QT_QPA_PLATFORM=xcb "$exe" &
demo=$!
trap '[ -n "$demo" ] && kill -KILL "$demo" 2>/dev/null || true' EXIT

window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
wait_for() {
    for _ in $(seq 100); do
        [ -n "$(window "$1")" ] && return 0
        sleep 0.1
    done
    fail "the window \"$1\" is not shown"
}
# The frame of a window as "left top width height": its own area from xwininfo, widened by the
# extents the window manager put on it.
frame() {
    local id=$1 x y w h l r t b
    read -r l r t b < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ,)
    [ -n "${b:-}" ] || { echo "no extents"; return; }
    eval "$(xwininfo -id "$id" | awk '/Absolute upper-left X/ {print "x=" $4}
        /Absolute upper-left Y/ {print "y=" $4} /Width:/ {print "w=" $2} /Height:/ {print "h=" $2}')"
    echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}
# Waits until the frame of window $1 is $2, which the window reaches once its extents are known.
expect_frame() {
    local id seen=""
    id=$(window "$1")
    for _ in $(seq 50); do
        seen=$(frame "$id")
        [ "$seen" = "$2" ] && return 0
        sleep 0.1
    done
    fail "the frame of \"$1\" is \"$seen\", not \"$2\""
}
# A real click at $1,$2. xdotool's --sync waits 15 s for a move that never comes if the pointer
# is there already.
click_at() {
    local X Y SCREEN WINDOW
    eval "$(xdotool getmouselocation --shell)"
    [ "$X $Y" = "$1 $2" ] || xdotool mousemove --sync "$1" "$2"
    xdotool click 1
}
above() { xprop -id "$(window "$1")" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; }

wait_for "Console Demo"
wait_for "First Console"
[ -z "$(window "Second Console")" ] || fail "the window \"Second Console\" is shown"
expect_frame "First Console" "0 0 300 200"
above "First Console" || fail "\"First Console\" does not stay on top"

# A real click on the button "Second Console" (left 224, top 144, 137 x 25 in the main form).
eval "$(xwininfo -id "$(window "Console Demo")" | awk '/Absolute upper-left X/ {print "fx=" $4}
    /Absolute upper-left Y/ {print "fy=" $4}')"
click_at $((fx + 224 + 68)) $((fy + 144 + 12))
wait_for "Second Console"
# Measured while loading from the main form's defined place, 205, 80.
expect_frame "Second Console" "305 180 200 300"
above "Second Console" && fail "\"Second Console\" stays on top"

# The focus is in the input line: typed keys go there and the line reaches the host.
for _ in $(seq 50); do
    [ "$(xdotool getactivewindow)" = "$(window "Second Console")" ] && break
    sleep 0.1
done
[ "$(xdotool getactivewindow)" = "$(window "Second Console")" ] || fail "\"Second Console\" has no focus"
xdotool type --delay 20 "hello"
xdotool key Return
wait_for "$(basename "$exe")"
xdotool key Return
for _ in $(seq 50); do [ -z "$(window "$(basename "$exe")")" ] && break; sleep 0.1; done
[ -z "$(window "$(basename "$exe")")" ] || fail "the message box did not close"

# The window manager's close key closes the window as its close box does: it only hides.
xdotool windowactivate --sync "$(window "Second Console")" key alt+F4
for _ in $(seq 50); do [ -z "$(window "Second Console")" ] && break; sleep 0.1; done
[ -z "$(window "Second Console")" ] || fail "\"Second Console\" is still shown after closing it"
kill -0 "$demo" || fail "the demo ended when a console was closed"
click_at $((fx + 224 + 68)) $((fy + 144 + 12))
wait_for "Second Console"

kill -TERM "$demo"
status=0
wait "$demo" || status=$?
demo=""
[ "$status" -eq 0 ] || fail "the demo ended with status $status"
echo "demo window-manager test passed"
