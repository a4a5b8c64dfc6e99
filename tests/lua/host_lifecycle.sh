#!/usr/bin/env bash
# How tessmark-host runs and ends: exit status, the mod's uninstall, stop signals, --serve,
# the engine version and usage errors. Runs the host with the probe mod, which logs
# "probe: uninstalled" when uninstall_mod deletes it.
#   host_lifecycle.sh HOST PROBE_MOD
set -uo pipefail

host=$1
probe=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

write_script() {
  printf '%s\n' "$2" >"$work/$1.lua"
}

write_script finishes 'print("script: done")'
write_script fails 'local function inner() error("boom") end
inner()'
write_script sleeps 'print("script: ready")
Sim.sleep(600)
print("script: woke")'
write_script spins 'print("script: ready")
while true do end'
write_script old_engine 'local major, minor = Sim.version()
assert(major == 4 and minor == 27)
-- Vectors are floats below 5.0, also in the predefined world.
local character = Sim.new("Character", {RelativeLocation = {X = 0.1, Y = 0, Z = 0}})
assert(Sim.get(character, "RelativeLocation").X == 0.10000000149011612)
print("script: done")'

# The lines of interest, in order: the script's own and the probe's.
transcript() {
  grep -E '^script: |probe: ' "$1" | paste -sd '|' -
}

check() {
  local name=$1 condition=$2 detail=$3
  if eval "$condition"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED $name: $detail"
    sed 's/^/  stdout: /' "$work/out" | tail -n 20
    sed 's/^/  stderr: /' "$work/err" | tail -n 20
  fi
}

# "-" wants nothing on standard error.
stderr_matches() {
  if [[ $1 == - ]]; then [[ ! -s "$work/err" ]]; else grep -qE -- "$1" "$work/err"; fi
}

# run NAME STATUS EXPECTED_TRANSCRIPT STDERR_PATTERN HOST_ARGS...
# Standard output goes to a file: the host line-buffers it, so no script flushes.
run() {
  local name=$1 want_status=$2 want_transcript=$3 want_stderr=$4
  shift 4
  "$host" "$@" >"$work/out" 2>"$work/err"
  local status=$?
  local got
  got=$(transcript "$work/out")
  check "$name" '[[ $status == "$want_status" && $got == "$want_transcript" ]] && stderr_matches "$want_stderr"' \
    "status $status (want $want_status), transcript '$got' (want '$want_transcript'), stderr /$want_stderr/"
}

# signal NAME SIGNAL HOST_ARGS...: stops the host once the script is ready (or, with --serve,
# once it has finished and the host goes on serving).
signal() {
  local name=$1 sig=$2
  shift 2
  "$host" "$@" >"$work/out" 2>"$work/err" &
  local pid=$!
  for _ in $(seq 300); do
    grep -qE '^script: (ready|done)' "$work/out" && break
    sleep 0.1
  done
  sleep 0.3
  local alive=no
  kill -0 "$pid" 2>/dev/null && alive=yes
  kill "-$sig" "$pid"
  wait "$pid"
  local status=$?
  local got
  got=$(transcript "$work/out")
  check "$name" '[[ $alive == yes && $status == 0 && $got =~ ^script:\ (ready|done)\|\[2\]\ probe:\ uninstalled$ ]]' \
    "alive when signalled: $alive, status $status (want 0), transcript '$got'"
}

mod=(--mod "$probe")
run "a finished script uninstalls and exits 0" 0 'script: done|[2] probe: uninstalled' - "${mod[@]}" "$work/finishes.lua"
run "a Lua error prints its traceback, uninstalls and exits 1" 1 '[2] probe: uninstalled' \
  'fails\.lua:1: boom' "${mod[@]}" "$work/fails.lua"
check "the traceback names the failing function" 'grep -q "stack traceback:" "$work/err" && grep -q "inner" "$work/err"' \
  "no traceback through inner"
run "a missing script fails like a Lua error" 1 '[2] probe: uninstalled' 'cannot open .*absent\.lua' \
  "${mod[@]}" "$work/absent.lua"
run "--engine-version fixes the version before the world is built" 0 'script: done|[2] probe: uninstalled' - \
  "${mod[@]}" --engine-version 4.27 "$work/old_engine.lua"
run "a missing mod is reported" 1 '' 'nowhere/Tessmark\.so' --mod "$work/nowhere/Tessmark.so" "$work/finishes.lua"
run "an unknown option is a usage error" 2 '' 'unknown option --fast' --fast "$work/finishes.lua"
run "a malformed engine version is a usage error" 2 '' "--engine-version takes M.N" --engine-version 5 "$work/finishes.lua"

signal "SIGTERM ends a sleeping script" TERM "${mod[@]}" "$work/sleeps.lua"
signal "SIGINT ends a script that never sleeps" INT "${mod[@]}" "$work/spins.lua"
signal "--serve keeps running after the script until SIGTERM" TERM "${mod[@]}" --serve "$work/finishes.lua"

echo "$passed passed, $failed failed"
[[ $failed == 0 ]]
