#!/usr/bin/env bash
# Starts the control panel and the smallest JUCE window program afresh many times under
# Xvfb while every core is busy, and counts the starts that showed their window (a start
# that died is described on stderr). Needs a release build; runs [runs] each (default 20).
set -euo pipefail
cd "$(dirname "$0")/../.."
bench=build/release/bin/panel_window_bench
[ -x "$bench" ] || { echo "Build first: cmake --build --preset release --target panel_window_bench" >&2; exit 1; }
exec timeout 1800 xvfb-run -a -s "-screen 0 1920x1080x24" "$bench" stress "$@"
