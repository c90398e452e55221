#!/usr/bin/env bash
# The main job: builds the suite in release mode and shows the default emulated unit.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

cmake --preset release >/dev/null
cmake --build --preset release

bin=build/release/bin
echo "== The emulated units (veltoemu list)"
"$bin/veltoemu" list
echo
echo "== The default unit, through VeltoCLI"
"$bin/veltocli" device --clock --wasapi
"$bin/veltocli" mic --input=1 --gain --ccp
echo
echo "More: '$bin/veltocli help', and '$bin/veltoemu help' to set up other emulated units."
