#!/usr/bin/env bash
# The main job: builds the suite in release mode and shows the default emulated unit.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

cmake --preset release >/dev/null
cmake --build --preset release

bin=build/release/bin
if [ -x "$bin/veltocli" ]; then
    echo "== The emulated unit, through VeltoCLI"
    "$bin/veltocli" device --clock --wasapi
elif [ -x "$bin/veltoemu" ]; then
    echo "== The emulated units"
    "$bin/veltoemu" list
else
    echo "Built. No program to run yet."
fi
