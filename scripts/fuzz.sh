#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on its
# corpus (fuzz/<name>/corpus, kept in the repository). Usage: fuzz.sh [seconds per target]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

seconds="${1:-60}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzzers

for target in build/fuzz/bin/fuzz_*; do
    [ -x "$target" ] || continue
    name="${target##*/fuzz_}"
    corpus="fuzz/$name/corpus"
    work="build/fuzz/corpus-$name"
    mkdir -p "$corpus" "$work"
    echo "-- fuzz_$name for ${seconds}s"
    # New inputs go to a scratch folder; the checked-in corpus is only read.
    "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
              "$work" "$corpus" 2>&1 | tail -n 12
done
