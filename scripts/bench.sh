#!/usr/bin/env bash
# Release build in build/bench, then the benchmark programs and the wrk load on the host beside
# nginx, on loopback only. Prints every figure, the game thread's table (alone and with readers,
# from the same run) and the host's ratios to nginx; a copy of each output goes to
# build/bench/results.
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
echo "$(nproc) CPUs; $(lscpu | sed -n 's/^Model name: *//p'); load average $(cut -d' ' -f1-3 /proc/loadavg)"

mkdir -p "$dir/results"
echo "=== bench: capture_bench"
"$dir/benchmarks/capture_bench" --benchmark_out="$dir/results/capture_bench.csv" --benchmark_out_format=csv "$@" |
  tee "$dir/results/capture_bench.txt"
echo "=== bench: the game thread, alone and with two streams and an \"/events\" poller reading (same run)"
"$root/scripts/game-thread-table.sh" "$dir/results/capture_bench.csv" | tee "$dir/results/game_thread.txt"

for program in event_log_bench stream_latency_bench; do
  echo "=== bench: $program"
  "$dir/benchmarks/$program" "$@" | tee "$dir/results/$program.txt"
done

echo "=== bench: wrk load on the host beside nginx"
"$root/scripts/load.sh" "$dir" | tee "$dir/results/load.txt"
