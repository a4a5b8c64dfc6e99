#!/usr/bin/env bash
# Load on the management API of a running host, on loopback only: the host holds 256 events and
# wrk (four connections, two threads) asks "/status" and then "/events" for LOAD_SECONDS seconds
# each (default 10), at most LOAD_REQUESTS requests per run (default 2000000). Prints one
# "figures:" line per target.
#
#   scripts/load.sh [BUILD_DIR]     (default build/bench; needs tessmark-host built there)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}
seconds=${LOAD_SECONDS:-10}
requests=${LOAD_REQUESTS:-2000000}
threads=2
connections=4
# shellcheck source=host-control.sh
source "$root/scripts/host-control.sh"

command -v wrk >/dev/null || { echo "wrk is missing: scripts/install-deps.sh --with-bench" >&2; exit 1; }

port=$(pick_free_port)
log=$(mktemp)
trap 'stop_host >/dev/null 2>&1 || true; rm -f "$log"' EXIT
# The host's standard output carries a log line per request; only its errors are kept.
start_host "$port" /dev/null "$log" "$build/tessmark-host" --serve "$root/bench/scenarios/hold_events.lua"

held=$(curl -s "http://127.0.0.1:$port/events" | grep -o '"_seq":' | wc -l)
if [[ $held -ne 256 ]]; then
  echo "the host holds $held events, not 256" >&2
  exit 1
fi

for target in /status /events; do
  echo "--- wrk: GET $target, $connections connections, $threads threads, ${seconds} s, 256 events held"
  wrk -t"$threads" -c"$connections" -d"${seconds}s" --latency \
    -s "$root/bench/load/bounded.lua" "http://127.0.0.1:$port$target" -- $((requests / threads))
done
