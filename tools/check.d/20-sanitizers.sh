#!/usr/bin/env bash
# Builds everything again with AddressSanitizer and UndefinedBehaviorSanitizer (no
# recovery) and runs the whole test suite in that build. The differential tests check a
# tenth of their usual count there (a million cases each), as the sanitizers slow them
# down. Every sanitizer report goes to a file, also from programs that tests start as
# children, and any report fails the stage even where the test itself passed.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build-sanitize
mkdir -p "$build"
differential_count=${SANITIZE_DIFFERENTIAL_COUNT:-1000000}
jobs=$(nproc)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DATTENUATOR_WERROR=ON \
    -DATTENUATOR_SANITIZE=ON -DATTENUATOR_REQUIRE_TESTS=ON -DATTENUATOR_DIFFERENTIAL_COUNT="$differential_count" \
    >"$build/configure.log" || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$jobs"

reports="$PWD/$build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
# The program traps floating-point faults through its own SIGFPE handler, and its tests
# raise and send SIGFPE on purpose: the sanitizers leave that signal to it.
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:handle_sigfpe=0"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1:handle_sigfpe=0"

status=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" || status=$?

if compgen -G "$reports/*" >/dev/null; then
    for report in "$reports"/*; do
        echo "== $report"
        head -n 80 "$report"
    done
    echo "sanitizer reports were written (above)" >&2
    exit 1
fi
exit "$status"
