#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan and UBSan on) in their own configuration
# and runs each from its committed seed corpus for a bounded time. Any crash, sanitizer
# report or disagreement with a reference fails the stage; the input that caused it is
# left in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${FUZZ_SECONDS_EACH:-20}
build=build-fuzz
mkdir -p "$build"
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DATTENUATOR_WERROR=ON -DATTENUATOR_REQUIRE_TESTS=ON -DATTENUATOR_FUZZ=ON >"$build/configure.log" ||
    { cat "$build/configure.log"; exit 1; }

targets=()
for seeds in fuzz/corpus/*/; do
    name=$(basename "$seeds")
    [ -f "fuzz/${name}_fuzzer.cpp" ] && targets+=("${name}_fuzzer")
done
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

mkdir -p "$build/artifacts"
for target in "${targets[@]}"; do
    name=${target%_fuzzer}
    binary="$build/fuzz/$target"
    if [ ! -x "$binary" ]; then
        echo "$target was not built" >&2
        exit 1
    fi
    # New inputs go to a working corpus in the build folder; the committed seeds stay as
    # they are.
    work="$build/corpus/$name"
    mkdir -p "$work"
    echo "-- $target for ${seconds} s"
    if ! "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" \
        "$work" "fuzz/corpus/$name" >"$build/$target.log" 2>&1; then
        tail -n 60 "$build/$target.log"
        echo "$target failed; the input is in $build/artifacts/" >&2
        exit 1
    fi
    grep -E '^(stat::number_of_executed_units|stat::new_units_added)' "$build/$target.log" || true
done
echo "fuzz stage: ${#targets[@]} fuzzers ran without a failure"
