#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole suite twice: under
# AddressSanitizer + UndefinedBehaviorSanitizer and under ThreadSanitizer; then builds the Windows
# DLLs and test programs with mingw-w64 and runs them under wine64; then runs every fuzz target for
# about a minute and a one-minute soak of the host from the first build.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

jobs=$(nproc)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

run_suite() {
  local name=$1 sanitize=$2
  shift 2
  local dir="$root/build/$name"
  echo "=== $name: configure and build"
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTESSMARK_SANITIZE="$sanitize" -DTESSMARK_WERROR=ON "$@"
  cmake --build "$dir" -j "$jobs"
  echo "=== $name: tests"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600
}

run_suite asan "address,undefined"
run_suite tsan "thread"

TESSMARK_JOBS="$jobs" "$root/scripts/windows.sh"

"$root/scripts/fuzz.sh"
"$root/scripts/soak.sh" "$root/build/asan"
