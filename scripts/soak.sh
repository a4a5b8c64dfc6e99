#!/usr/bin/env bash
# Soak run on loopback: tessmark-host runs bench/scenarios/soak.lua (bursts of up to 200 hooked
# calls with short pauses) while tessmark-soak-client reads one stream throughout, drops and resumes
# another, polls "/events", opens idle connections and samples the host's resident memory for
# SOAK_SECONDS seconds (default 60; run it for hours by hand). Fails when the client found a fault
# (a gap or repetition on a stream, a reconnect that did not resume right after its last frame, a
# bad reply, memory still growing, no "/status" at the end) or the host did not end cleanly.
#
#   scripts/soak.sh [BUILD_DIR]   (default build/asan; a tree that is not configured yet is set up
#                                  as a plain RelWithDebInfo build)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build/asan}
seconds=${SOAK_SECONDS:-60}
seed=${SOAK_SEED:-$RANDOM}
# shellcheck source=host-control.sh
source "$root/scripts/host-control.sh"

if [[ ! -f "$dir/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$dir" --target tessmark-host tessmark-soak-client -j "$(nproc)" >/dev/null

# Under AddressSanitizer a small quarantine of freed memory, so that the resident size settles
# within the run and growth means a leak; elsewhere the option is ignored.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=16"

port=$(pick_free_port)
errors="$dir/soak-host.err"
trap 'stop_host >/dev/null 2>&1 || true' EXIT
echo "=== soak: ${seconds} s on port $port, seed $seed, host from $dir"
# The host's standard output carries a log line per hooked call; only its errors are kept.
SOAK_SEED=$seed start_host "$port" /dev/null "$errors" "$dir/tessmark-host" "$root/bench/scenarios/soak.lua"

client_status=0
"$dir/tessmark-soak-client" "$port" "$seconds" "$host_pid" "$seed" || client_status=$?

host_status=0
stop_host || host_status=$?
trap - EXIT
if ((host_status != 0)) || grep -qE 'Sanitizer|runtime error' "$errors"; then
  echo "soak: the host did not end cleanly (status $host_status); its errors:"
  tail -n 40 "$errors"
  exit 1
fi
if ((client_status != 0)); then
  echo "soak: FAILED"
  exit 1
fi
echo "soak: passed"
