#!/usr/bin/env bash
# The main job: builds the suite in release mode and shows the default emulated unit
# through all three programs: veltoemu lists the units, VeltoCLI reads the default unit,
# and Velto Control Panel opens its window on it. Without a display the control panel
# runs under Xvfb instead: a picture of its main window is saved and its path printed,
# then a second start with "quit" ends it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

cmake --preset release >/dev/null
cmake --build --preset release

bin=build/release/bin
run_folder=build/release/run
mkdir -p "$run_folder"

echo "== The emulated units (veltoemu list)"
"$bin/veltoemu" list
echo
echo "== The default unit, through VeltoCLI"
"$bin/veltocli" device --clock --wasapi
"$bin/veltocli" mic --input=1 --gain --ccp
echo

echo "== Velto Control Panel"
if [ -n "${DISPLAY:-}" ]; then
    # Its diagnostic lines go to a file; the program lives on after this script.
    nohup "$bin/VeltoControlPanel" >"$run_folder/control-panel.log" 2>&1 &
    echo "Started (process $!); its window is open. '$bin/VeltoControlPanel quit' ends it."
else
    # Private runtime and settings folders: the run under Xvfb neither hands over to a
    # control panel of the user's nor changes the user's settings.
    private=$(mktemp -d)
    trap 'rm -rf "$private"' EXIT
    mkdir -m 700 "$private/runtime" "$private/config"
    XDG_RUNTIME_DIR="$private/runtime" XDG_CONFIG_HOME="$private/config" \
        xvfb-run -a -s "-screen 0 1280x900x24" \
        bash scripts/panel-screenshot.sh "$bin/VeltoControlPanel" "$run_folder/main-window.png" "$run_folder/control-panel.log"
    echo "No display: ran under Xvfb. Its main window: $run_folder/main-window.png"
fi
echo
echo "More: '$bin/veltocli help', and '$bin/veltoemu help' to set up other emulated units."
