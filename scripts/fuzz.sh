#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 14 under AddressSanitizer + UndefinedBehaviorSanitizer in
# build/fuzz, then runs each one, starting from its seed corpus in fuzz/corpus/<target>, for
# FUZZ_SECONDS (default 60) seconds, FUZZ_JOBS (default 2) targets at a time. Fails on any finding;
# the input that caused it is kept in build/fuzz/findings and its log in build/fuzz/logs.
#
#   scripts/fuzz.sh [TARGET...]      (default: every target that has a seed corpus)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-2}
dir="$root/build/fuzz"

echo "=== fuzz: configure and build"
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSMARK_SANITIZE=address,undefined -DTESSMARK_BUILD_FUZZERS=ON -DTESSMARK_BUILD_TESTS=OFF \
  >/dev/null
cmake --build "$dir" --target tessmark-fuzzers -j "$(nproc)"

if (($#)); then
  targets=("$@")
else
  targets=()
  for corpus in "$root"/fuzz/corpus/*/; do
    targets+=("$(basename "$corpus")")
  done
fi

# Options a target needs beyond the defaults. The request path's own waits are all bounded; it runs
# without libFuzzer's per-input alarm, whose signal would interrupt its socket calls.
target_options() {
  case $1 in
    request_path_fuzzer) echo "-max_len=12000 -dict=$root/fuzz/dict/http.dict -timeout=0" ;;
    *) echo "" ;;
  esac
}

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
rm -rf "$dir/findings" "$dir/logs" "$dir/work"
mkdir -p "$dir/findings" "$dir/logs"

# Runs one target; the committed seeds stay as they are, new inputs go to a scratch corpus.
run_target() {
  local target=$1
  local work="$dir/work/$target"
  mkdir -p "$work"
  # shellcheck disable=SC2046
  "$dir/fuzzers/$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$dir/findings/$target-" $(target_options "$target") \
    "$work" "$root/fuzz/corpus/$target" >"$dir/logs/$target.log" 2>&1
}

failed=()
pids=()
names=()
wait_for_batch() {
  for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
      echo "--- ${names[$i]}: $(grep -E '^stat::number_of_executed_units' "$dir/logs/${names[$i]}.log" | awk '{print $2}') runs, no finding"
    else
      echo "--- ${names[$i]}: FINDING (log: $dir/logs/${names[$i]}.log)"
      grep -E 'ERROR|property broken|runtime error|SUMMARY|Test unit written' "$dir/logs/${names[$i]}.log" | head -20 || true
      failed+=("${names[$i]}")
    fi
  done
  pids=()
  names=()
}

echo "=== fuzz: ${#targets[@]} targets, ${seconds} s each, ${jobs} at a time"
for target in "${targets[@]}"; do
  run_target "$target" &
  pids+=($!)
  names+=("$target")
  if ((${#pids[@]} >= jobs)); then
    wait_for_batch
  fi
done
wait_for_batch

if ((${#failed[@]})); then
  echo "=== fuzz: findings in ${failed[*]}; inputs in $dir/findings"
  exit 1
fi
echo "=== fuzz: no findings"
