#!/usr/bin/env bash
# Runs on a display (run.sh starts it under xvfb-run): starts Velto Control Panel,
# waits for its main window, saves a picture of it, then ends the program with a
# second start carrying "quit".
#
#   panel-screenshot.sh <VeltoControlPanel> <picture.png> <log file>
set -uo pipefail
program=$1
picture=$2
log=$3

"$program" >"$log" 2>&1 &
panel=$!

# The id of the shown main window, or nothing. The window's name is set as UTF-8 text,
# which "xwininfo -name" does not match, so the id is read from the tree. The main window
# is titled after the unit ("Velto QVM-AC"), "Velto Control Panel" only without one; the
# tray icon's window has no name. The tree also names windows not yet shown (or already
# gone): only a viewable one counts.
shown_main_window()
{
    local id
    for id in $(xwininfo -root -tree 2>/dev/null | awk '/^ +0x[0-9a-f]+ "Velto [^"]*":/ { print $1 }'); do
        if xwininfo -id "$id" 2>/dev/null | grep -q "IsViewable"; then
            echo "$id"
            return
        fi
    done
}

status=1
for _ in $(seq 1 300); do
    kill -0 "$panel" 2>/dev/null || break
    window=$(shown_main_window)

    if [ -n "$window" ]; then
        sleep 1 # the first paint
        if import -window "$window" "$picture" 2>/dev/null; then
            status=0
            break
        fi
    fi

    sleep 0.1
done

[ $status -eq 0 ] || echo "No picture of the main window was taken; see $log" >&2

# End the program whatever happened above; a program that does not end is stopped.
"$program" quit
for _ in $(seq 1 100); do
    kill -0 "$panel" 2>/dev/null || break
    sleep 0.1
done

if kill -0 "$panel" 2>/dev/null; then
    echo "Velto Control Panel did not end on \"quit\"; stopping it" >&2
    kill "$panel"
    status=1
fi

wait "$panel" || status=$?
exit $status
