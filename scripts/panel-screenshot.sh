#!/usr/bin/env bash
# Runs on a display (run.sh starts it under xvfb-run): starts Velto Control Panel,
# waits for its main window, saves a picture of it, then ends the program with a
# second start carrying "quit".
#
#   panel-screenshot.sh <VeltoControlPanel> <picture.png> <log file>
set -euo pipefail
program=$1
picture=$2
log=$3

"$program" >"$log" 2>&1 &
panel=$!

# The window's name is set as UTF-8 text, which "xwininfo -name" does not match, so
# the id is read from the tree. The main window is titled after the unit ("Velto QVM-AC"),
# "Velto Control Panel" only without one; the tray icon's window has no name.
window=""
for _ in $(seq 1 300); do
    window=$(xwininfo -root -tree | awk '/^ +0x[0-9a-f]+ "Velto [^"]*":/ { print $1; exit }')
    [ -n "$window" ] && break
    kill -0 "$panel" 2>/dev/null || break
    sleep 0.1
done

status=0
if [ -n "$window" ]; then
    sleep 1 # the first paint
    import -window "$window" "$picture"
else
    echo "The main window did not appear; see $log" >&2
    status=1
fi

"$program" quit
wait "$panel" || status=$?
exit $status
