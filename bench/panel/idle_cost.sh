#!/usr/bin/env bash
# Prints the control panel's idle CPU and memory over 10 s under Xvfb, next to the
# smallest JUCE window program. Needs a release build (cmake --build --preset release).
set -euo pipefail
cd "$(dirname "$0")/../.."
bench=build/release/bin/panel_window_bench
[ -x "$bench" ] || { echo "Build first: cmake --build --preset release --target panel_window_bench" >&2; exit 1; }
exec xvfb-run -a -s "-screen 0 1920x1080x24" "$bench" idle "$@"
