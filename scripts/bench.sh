#!/usr/bin/env bash
# Release build in build/bench, then the benchmark programs and the wrk load on the host, on
# loopback only. Prints every figure; a copy of each program's output goes to build/bench/results.
#
#   scripts/bench.sh [BENCHMARK_ARGS...]   (e.g. --benchmark_filter=Push to run some only)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build/bench"

echo "=== bench: configure and build (Release)"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSMARK_BUILD_BENCHMARKS=ON \
  -DTESSMARK_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" --target tessmark-benchmarks tessmark-host -j "$(nproc)"

echo "=== bench: machine"
echo "$(nproc) CPUs; $(lscpu | sed -n 's/^Model name: *//p')"

mkdir -p "$dir/results"
for program in capture_bench event_log_bench stream_latency_bench; do
  echo "=== bench: $program"
  "$dir/benchmarks/$program" "$@" | tee "$dir/results/$program.txt"
done

echo "=== bench: wrk load on the host"
"$root/scripts/load.sh" "$dir" | tee "$dir/results/load.txt"
