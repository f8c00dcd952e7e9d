#!/usr/bin/env bash
# Runs the demo (or another program) on the display in DISPLAY, where a window manager runs, on
# an accessibility bus of its own, and reads it with an AT-SPI client as a screen reader does
# (atspi_client.py, or the client named).
set -euo pipefail
exe=$(realpath "${1:?usage: atspi-test.sh path/to/console_demo [client.py]}")
client=${2:-atspi_client.py}
: "${DISPLAY:?atspi-test.sh needs DISPLAY with a window manager}"
here=$(cd "$(dirname "$0")" && pwd)

# A session bus of our own; the accessibility bus starts on it when first asked for.
exec dbus-run-session -- bash -s "$exe" "$here/$client" <<'EOF_SESSION'
set -euo pipefail
exe=$1 client=$2
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null
QT_QPA_PLATFORM=xcb "$exe" &
demo=$!
trap 'kill -KILL "$demo" 2>/dev/null || true' EXIT
status=0
timeout 120 /usr/bin/python3 "$client" || status=$?
kill -TERM "$demo"
wait "$demo" || true
[ "$status" -eq 0 ] && echo "$(basename "$exe") AT-SPI test passed"
exit "$status"
EOF_SESSION
