#!/usr/bin/env bash
# Makes the README's pictures. On a virtual screen with a window manager it starts the real
# demo, chooses a message in the main form's drop-down list, opens the second console with the
# button and types a line into it, answers the demo's message box and photographs the screen
# with the first console's context menu open. Then it builds the example host against the debug
# build installed into build/screenshot, starts it, types a line into its docked console, finds
# a word in its find bar, scrolls its pane to the top, holds the pointer over a link there and
# photographs its window. Where the link is shown it asks the pane over AT-SPI
# (docs/text-position.py), on an accessibility bus of its own.
# Usage: docs/make-screenshot.sh [path/to/console_demo [picture.png [example-picture.png]]]
# Needs a debug build and the packages ./run installs (Xvfb, openbox, xdotool, ImageMagick, the
# CJK font, at-spi2-core and python3-pyatspi).
set -euo pipefail
cd "$(dirname "$0")/.."
exe=${1:-build/debug/demo/console_demo}
picture=${2:-docs/demo.png}
example_picture=${3:-docs/example.png}
[ -x "$exe" ] || { echo "no demo at $exe: build it first (./run demo or cmake --build --preset debug)" >&2; exit 1; }

# The rest runs on a display and a session bus of its own, which xvfb-run and dbus-run-session
# start and end.
if [ -z "${SCREENSHOT_DISPLAY:-}" ]; then
    cmake --install build/debug --prefix build/screenshot/prefix >/dev/null
    cmake -S examples/console_host -B build/screenshot/example -G Ninja \
        -DCMAKE_BUILD_TYPE=Debug -DCMAKE_PREFIX_PATH="$PWD/build/screenshot/prefix" >/dev/null
    cmake --build build/screenshot/example >/dev/null
    exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" \
        env SCREENSHOT_DISPLAY=1 QT_QPA_PLATFORM=xcb "$0" "$exe" "$picture" "$example_picture"
fi

# shellcheck source=../tests/demo/desktop.sh
source tests/demo/desktop.sh
fail() { echo "make-screenshot: $*" >&2; exit 1; }

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
demo=""
example=""
trap 'kill $demo $example "$wm" 2>/dev/null || true' EXIT
wait_until 10 window_manager_runs || fail "openbox did not start"
"$exe" &
demo=$!
wait_until_demo_shown || fail "the demo's windows did not come up"

windows_of_demo() { xdotool search --onlyvisible --pid "$demo" 2>/dev/null | wc -l; }
more_windows_than() { [ "$(windows_of_demo)" -gt "$1" ]; }
windows_are() { [ "$(windows_of_demo)" -eq "$1" ]; }
is_active() { [ "$(xdotool getactivewindow)" = "$(window "$1")" ]; }
# Whether window $1 looks the same now as a third of a second ago: it has painted what it had
# to paint.
is_settled() {
    local before
    before=$(import -window "$1" -format '%#' info:)
    sleep 0.3
    [ "$(import -window "$1" -format '%#' info:)" = "$before" ]
}

# The button "Second Console" (left 224, top 144, 137 x 25 in the main form) opens it, with the
# focus in its input line. An inactive console drops what is written, so it comes first.
read -r fx fy < <(origin "$(window "Console Demo")")
click_at $((fx + 224 + 68)) $((fy + 144 + 12))
wait_until 10 is_shown "Second Console" || fail "the second console did not open"
wait_until 5 is_active "Second Console" || fail "the second console has no focus"

# The main form's list (left 224, top 64, 145 x 20): open it and go one entry down, to
# "coffee", which the demo writes to both consoles.
before=$(windows_of_demo)
click_at $((fx + 224 + 72)) $((fy + 64 + 10))
wait_until 5 more_windows_than "$before" || fail "the list did not open"
xdotool key Down Return
wait_until 5 windows_are "$before" || fail "the list did not close"

# A line typed into the second console goes to the demo, which shows it in a message box; once
# that is answered, the console echoes the line.
xdotool windowactivate --sync "$(window "Second Console")"
wait_until 5 is_active "Second Console" || fail "the second console has no focus"
xdotool type --delay 20 "hello, console"
xdotool key Return
box=$(basename "$exe")
wait_until 10 is_shown "$box" || fail "the demo's message box did not open"
xdotool windowactivate --sync "$(window "$box")" key Return
wait_until 10 is_gone "$box" || fail "the demo's message box did not close"
wait_until 10 is_settled "$(window "Second Console")" || fail "the second console keeps changing"

# The first console's context menu, opened by the right button in its pane.
before=$(windows_of_demo)
read -r left top width height < <(frame "$(window "First Console")")
click_at $((left + width / 2)) $((top + height / 2))
xdotool click 3
wait_until 5 more_windows_than "$before" || fail "the context menu did not open"
sleep 0.3

# The picture reaches a little beyond the demo's windows.
right=0 bottom=0
for title in "First Console" "Second Console" "Console Demo"; do
    read -r left top width height < <(frame "$(window "$title")")
    right=$((left + width > right ? left + width : right))
    bottom=$((top + height > bottom ? top + height : bottom))
done
import -window root -crop "$((right + 16))x$((bottom + 16))+0+0" +repage "$picture"
echo "saved $picture"
kill "$demo"
wait "$demo" 2>/dev/null || true
demo=""

# The example: its console docked in the main window, CJK text and lines of each kind among its
# lines, a line typed into it answered and a command run.
rm -f build/screenshot/journal.txt
# The accessibility bus starts on the session bus when first asked for.
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null
build/screenshot/example/console_host --journal build/screenshot/journal.txt &
example=$!
wait_until 10 is_shown "Console host" || fail "the example's window did not come up"
host=$(window "Console host")
xdotool windowsize --sync "$host" 760 700
xdotool windowactivate --sync "$host"
wait_until 5 is_active "Console host" || fail "the example has no focus"
# Its timer writes a line five times a second, and a line written sends what is typed but not
# yet sent ahead of it: the line is typed quickly, just after a tick.
ticks=$(wc -l <build/screenshot/journal.txt)
for _ in $(seq 500); do
    [ "$(wc -l <build/screenshot/journal.txt)" -gt "$ticks" ] && break
    sleep 0.01
done
xdotool type --delay 5 "hello, dock"
xdotool key Return
# Its timer writes a line five times a second: the picture is taken once the answer is shown.
wait_until 10 grep -q "You typed: hello, dock" build/screenshot/journal.txt ||
    fail "the example did not answer the typed line"
# A command typed after "!" runs, its output shown, and a line says how it ended.
xdotool type --delay 5 "!echo compiled 3 files in the dock"
xdotool key Return
wait_until 10 grep -q "The process exited with code 0" build/screenshot/journal.txt ||
    fail "the example did not run the typed command"
# Its find bar, open on the word that the typed line and its answer share.
xdotool key ctrl+f
xdotool type --delay 20 "dock"
sleep 0.5
# The pane scrolled to its top stays there while the ticks come; the pointer rests on the link
# of the first place written, which is underlined with the pointing hand.
read -r left top width height < <(frame "$host")
xdotool mousemove $((left + width / 2)) $((top + height - 150)) click --repeat 60 --delay 10 4
sleep 0.5
read -r x y < <(/usr/bin/python3 docs/text-position.py console_host "src/parser.cpp") ||
    fail "the example does not show the link"
xdotool mousemove "$x" "$y"
sleep 0.5
read -r left top width height < <(frame "$host")
import -window root -crop "$((width + 32))x$((height + 32))+$((left > 16 ? left - 16 : 0))+$((top > 16 ? top - 16 : 0))" \
    +repage "$example_picture"
echo "saved $example_picture"
