#!/usr/bin/env bash
# Builds and runs every test: first a release build, then the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

jobs=$(nproc)

echo "== Release build and tests"
cmake --preset release >/dev/null
cmake --build --preset release
ctest --preset release -j "$jobs"

echo "== Sanitizer build and tests"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset sanitize -j "$jobs"

if ls fuzz/*/CMakeLists.txt >/dev/null 2>&1; then
    echo "== Fuzzing"
    bash scripts/fuzz.sh "${VELTO_FUZZ_SECONDS:-60}"
fi
