#!/usr/bin/env bash
# The shipped demo against the real mod: started without a script, the host loads Tessmark.so
# from beside itself and runs the demo, whose sixteen kinds of call all become events served
# on /events and /events/stream, without a warning; SIGTERM then ends it with status 0.
#   host_demo.sh HOST PORT
set -uo pipefail

host=$1
port=$2
work=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null; rm -rf "$work"' EXIT

MOD_MANAGEMENT_PORT=$port "$host" >"$work/out" 2>"$work/err" &
pid=$!

hooks=(ServerCargoArrived ServerLoadCargo ServerPickupCargo ServerDespawnCargo ServerResetVehicleAt
  ServerTeleportCharacter ServerTeleportVehicle ServerRespawnCharacter ServerSignContract
  ServerContractCargoDelivered ServerPassengerArrived ServerTowRequestArrived
  ServerArrivedAtPolicePatrolPoint ServerSelectPolicePullOverPenaltyResponse ServerAddPolicePlayer
  ServerRemovePolicePlayer)

missing=("${hooks[@]}")
for _ in $(seq 120); do
  curl -s "http://127.0.0.1:$port/events" >"$work/events" 2>/dev/null
  missing=()
  for hook in "${hooks[@]}"; do
    grep -q "\"hook\":\"$hook\"" "$work/events" || missing+=("$hook")
  done
  ((${#missing[@]} == 0)) && break
  sleep 0.5
done

curl -sN --max-time 3 "http://127.0.0.1:$port/events/stream" >"$work/stream"
kill -TERM "$pid"
wait "$pid"
status=$?

failures=()
((${#missing[@]} == 0)) || failures+=("no events for: ${missing[*]}")
grep -qE '^id: [0-9]+:1$' "$work/stream" && grep -q '^data: {"hook":"ServerCargoArrived"' "$work/stream" ||
  failures+=("the stream did not replay the first event")
((status == 0)) || failures+=("status $status after SIGTERM")
grep -qE '^\[[34]\] ' "$work/out" && failures+=("warnings: $(grep -E '^\[[34]\] ' "$work/out" | sort -u | head -n 5)")
grep -q 'All hooks unregistered' "$work/out" || failures+=("the mod was not uninstalled")

if ((${#failures[@]})); then
  printf 'FAILED: %s\n' "${failures[@]}"
  tail -n 20 "$work/err"
  exit 1
fi
echo "the demo's sixteen calls were served"
