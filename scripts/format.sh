#!/usr/bin/env bash
# Formats the project's C++ sources with its .clang-format and clang-format 14.
#   scripts/format.sh            rewrites every tracked .cpp and .h file that is not clean
#   scripts/format.sh --check    lists the files that are not clean and fails when there is one
set -euo pipefail
cd "$(dirname "$0")/.."

formatter=$(command -v clang-format-14 || true)
if [ -z "$formatter" ]; then
    echo "clang-format-14 is not installed (Debian package clang-format-14)" >&2
    exit 2
fi

check=0
case "${1:-}" in
    --check) check=1 ;;
    "") ;;
    *)
        echo "usage: scripts/format.sh [--check]" >&2
        exit 2
        ;;
esac

mapfile -t sources < <(git ls-files -- '*.cpp' '*.h')

# The names of the files clang-format would change, found in parallel.
unclean=$(printf '%s\0' "${sources[@]}" \
    | { xargs -0 -P "$(nproc)" -n 16 "$formatter" --dry-run -Werror 2>&1 || true; } \
    | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)

if [ -z "$unclean" ]; then
    [ "$check" -eq 1 ] && echo "format: all ${#sources[@]} files are clean"
    exit 0
fi
if [ "$check" -eq 1 ]; then
    echo "format: these files are not clean (run scripts/format.sh):"
    printf '  %s\n' $unclean
    exit 1
fi
printf '%s\n' $unclean | xargs "$formatter" -i
printf 'formatted %s\n' $unclean
