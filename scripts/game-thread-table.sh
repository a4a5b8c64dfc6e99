#!/usr/bin/env bash
# The game thread's table from capture_bench's CSV output: each benchmark alone beside the same
# benchmark "_WithReaders" from the same run, with the ratio of their 99th percentiles. With
# --benchmark_repetitions, the n-th repetition of one is paired with the n-th of the other.
#
#   scripts/game-thread-table.sh build/bench/results/capture_bench.csv
set -euo pipefail

awk -F, '
  # The context lines before the header are skipped.
  /^name,/ { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; next }
  !("name" in col) { next }
  {
    name = $col["name"]; gsub(/"/, "", name); sub(/\/manual_time$/, "", name)
    if (name ~ /_(mean|median|stddev|cv)$/ || $col["p99_ns"] == "") next
    run = ++runs[name]
    p50[name, run] = $col["p50_ns"]; p99[name, run] = $col["p99_ns"]; polls[name, run] = $col["polls"]
    if (name !~ /_WithReaders$/ && run == 1) order[++count] = name
  }
  END {
    printf "| benchmark | run | p50 alone | p99 alone | p50 with readers | p99 with readers | p99 with/alone | polls |\n"
    printf "|---|---|---|---|---|---|---|---|\n"
    for (i = 1; i <= count; i++) {
      name = order[i]; other = name "_WithReaders"
      for (run = 1; run <= runs[name] && run <= runs[other]; run++) {
        printf "| %s | %d | %.1f us | %.1f us | %.1f us | %.1f us | %.2fx | %d |\n", name, run,
          p50[name, run] / 1000, p99[name, run] / 1000, p50[other, run] / 1000, p99[other, run] / 1000,
          p99[other, run] / p99[name, run], polls[other, run]
      }
    }
  }' "$1"
