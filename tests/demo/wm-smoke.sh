#!/usr/bin/env bash
# Starts the real demo executable on the display given in DISPLAY, where a window manager
# runs, and checks from outside what a user sees: where the frames are, which window stays on
# top, that a click opens the second console, that a typed line reaches the host and that the
# close box only hides the window.
set -euo pipefail
exe=${1:?usage: wm-smoke.sh path/to/console_demo}
: "${DISPLAY:?wm-smoke.sh needs DISPLAY with a window manager}"
# shellcheck source=desktop.sh
source "$(dirname "$0")/desktop.sh"

fail() { echo "demo window-manager test: $*" >&2; exit 1; }
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "no window manager runs on $DISPLAY"

QT_QPA_PLATFORM=xcb "$exe" &
demo=$!
trap '[ -n "$demo" ] && kill -KILL "$demo" 2>/dev/null || true' EXIT

wait_for() { wait_until 10 is_shown "$1" || fail "the window \"$1\" is not shown"; }
wait_gone() { wait_until 5 is_gone "$1" || fail "$2"; }
# Waits until the frame of window $1 is $2, which the window reaches once its extents are known.
expect_frame() {
    wait_until 5 has_frame "$(window "$1")" "$2" ||
        fail "the frame of \"$1\" is \"$(frame "$(window "$1")")\", not \"$2\""
}
above() { xprop -id "$(window "$1")" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; }
is_active() { [ "$(xdotool getactivewindow)" = "$(window "$1")" ]; }

wait_for "Console Demo"
wait_for "First Console"
is_gone "Second Console" || fail "the window \"Second Console\" is shown"
expect_frame "First Console" "0 0 300 200"
above "First Console" || fail "\"First Console\" does not stay on top"

# A real click on the button "Second Console" (left 224, top 144, 137 x 25 in the main form).
read -r fx fy < <(origin "$(window "Console Demo")")
click_at $((fx + 224 + 68)) $((fy + 144 + 12))
wait_for "Second Console"
# Measured while loading from the main form's defined place, 205, 80.
expect_frame "Second Console" "305 180 200 300"
above "Second Console" && fail "\"Second Console\" stays on top"

# The focus is in the input line: typed keys go there and the line reaches the host.
wait_until 5 is_active "Second Console" || fail "\"Second Console\" has no focus"
xdotool type --delay 20 "hello"
xdotool key Return
wait_for "$(basename "$exe")"
xdotool key Return
wait_gone "$(basename "$exe")" "the message box did not close"

# The window manager's close command, as its close box sends it: the window only hides.
wmctrl -i -c "$(window "Second Console")"
wait_gone "Second Console" "\"Second Console\" is still shown after closing it"
kill -0 "$demo" || fail "the demo ended when a console was closed"
click_at $((fx + 224 + 68)) $((fy + 144 + 12))
wait_for "Second Console"

kill -TERM "$demo"
status=0
wait "$demo" || status=$?
demo=""
[ "$status" -eq 0 ] || fail "the demo ended with status $status"
echo "demo window-manager test passed"
