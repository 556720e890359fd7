#!/usr/bin/env bash
# Fails when a C++ source differs from what clang-format makes of it with the repository's
# .clang-format; lists each file and the first lines that differ.
set -euo pipefail
cd "$(dirname "$0")/../.."

# Every C++ source of the tree (also where it is a copy without git, such as an archive).
mapfile -t sources < <(find src tests fuzz bench \( -name '*.cpp' -o -name '*.h' \) | sort)
different=0
for source in "${sources[@]}"; do
    if ! clang-format --style=file "$source" | diff -u "$source" - >"${TMPDIR:-/tmp}/format.diff"; then
        echo "not formatted: $source"
        head -n 20 "${TMPDIR:-/tmp}/format.diff"
        different=$((different + 1))
    fi
done
if ((different)); then
    echo "format stage: $different of ${#sources[@]} files differ from .clang-format (clang-format -i fixes them)" >&2
    exit 1
fi
echo "format stage: ${#sources[@]} files as .clang-format has them"
