#!/usr/bin/env bash
# Builds and runs every test: first a release build, then the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz target for a bounded time.
# Prints the time each stage took, and all of them at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

# Many tests mostly wait (on programs they start, on timers), so twice as many run as
# there are cores.
test_jobs=$((2 * $(nproc)))
passed=0
stage_times=()

# Runs one stage's command and notes how long it took; a failure ends the script.
stage()
{
    local name="$1"
    shift
    local start=$SECONDS
    "$@"
    local took=$((SECONDS - start))
    stage_times+=("$(printf '%-24s %4d s' "$name" "$took")")
    echo "-- $name: ${took} s"
}

# Runs one preset's tests. Counts what passed for the closing line.
run_tests()
{
    local log="build/ctest-$1.log"
    mkdir -p build
    ctest --preset "$1" -j "$test_jobs" 2>&1 | tee "$log"
    local count
    count=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
    passed=$((passed + ${count:-0}))
}

echo "== Release build and tests"
cmake --preset release >/dev/null
stage "release build" cmake --build --preset release
stage "release tests" run_tests release

echo "== Sanitizer build and tests"
cmake --preset sanitize >/dev/null
stage "sanitizer build" cmake --build --preset sanitize
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
stage "sanitizer tests" run_tests sanitize

if ls fuzz/*/CMakeLists.txt >/dev/null 2>&1; then
    echo "== Fuzzing"
    stage "fuzzing" bash scripts/fuzz.sh "${VELTO_FUZZ_SECONDS:-60}"
fi

echo "== Stage times"
printf '%s\n' "${stage_times[@]}"
echo "tests: $passed passed, 0 failed"
