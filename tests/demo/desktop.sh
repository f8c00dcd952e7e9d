# Shell helpers that find and drive windows on the X display in DISPLAY from outside, as a
# user would. Sourced by the demo's window-manager test, ./run demo and docs/make-screenshot.sh.

# The id of the shown window titled $1, or nothing.
window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }

# Runs the command in $2... every tenth of a second until it succeeds, for at most $1 seconds.
wait_until() {
    local tries=$(($1 * 10))
    shift
    while ! "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

is_shown() { [ -n "$(window "$1")" ]; }
is_gone() { [ -z "$(window "$1")" ]; }

# The upper-left corner of window $1's own area on the screen, as "x y".
origin() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
        END {print x, y}'
}

# The frame of window $1 as "left top width height": its own area widened by the extents the
# window manager put on it; "no extents" before the window manager framed it.
frame() {
    local id=$1 x y w h l r t b
    read -r l r t b < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ,)
    [ -n "${b:-}" ] || { echo "no extents"; return; }
    read -r x y < <(origin "$id")
    read -r w h < <(xwininfo -id "$id" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}')
    echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

has_frame() { [ "$(frame "$1")" = "$2" ]; }

# Whether window $1 is framed by the window manager and painted: a window that was not
# painted yet is all one colour.
framed_and_painted() {
    [ "$(frame "$1")" != "no extents" ] &&
        [ "$(import -window "$1" -format '%k' info: 2>/dev/null || echo 0)" -gt 1 ]
}

# A real click at $1,$2. xdotool's --sync waits 15 s for a move that never comes if the pointer
# is there already.
click_at() {
    local X Y SCREEN WINDOW
    eval "$(xdotool getmouselocation --shell)"
    [ "$X $Y" = "$1 $2" ] || xdotool mousemove --sync "$1" "$2"
    xdotool click 1
}

window_manager_runs() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# Waits, for at most 10 s each, until the demo's main form and its first console are framed
# by the window manager and painted, and the console's frame has reached its place.
wait_until_demo_shown() {
    local title
    for title in "Console Demo" "First Console"; do
        wait_until 10 is_shown "$title" && wait_until 10 framed_and_painted "$(window "$title")" ||
            return 1
    done
    wait_until 10 has_frame "$(window "First Console")" "0 0 300 200"
}
