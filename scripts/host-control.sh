# Starting and stopping tessmark-host on a loopback port, for scripts/load.sh and scripts/soak.sh.
# Source it; it defines:
#   pick_free_port                 prints a port nothing listens on
#   start_host PORT OUT ERR HOST ARGS
#                                  starts the host with MOD_MANAGEMENT_PORT=PORT, its standard
#                                  output to OUT and its errors to ERR; sets host_pid and waits
#                                  until "/status" answers (or fails)
#   stop_host                      stops the host started last (SIGTERM, then waits for it)

pick_free_port() {
  # Below the system's range for outgoing connections' ports: a port that a client connection
  # still holds cannot be bound, and the soak's clients make many.
  local port low
  low=$(cut -f1 /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || echo 32768)
  for _ in $(seq 1 50); do
    port=$((10000 + RANDOM % (low - 10000)))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  echo "no free port found" >&2
  return 1
}

start_host() {
  local port=$1 out=$2 err=$3
  shift 3
  MOD_MANAGEMENT_PORT=$port "$@" >"$out" 2>"$err" &
  host_pid=$!
  for _ in $(seq 1 100); do
    if curl -s --max-time 2 "http://127.0.0.1:$port/status" | grep -q 'mods management server is running'; then
      return 0
    fi
    if ! kill -0 "$host_pid" 2>/dev/null; then
      echo "the host ended early; its errors:" >&2
      tail -n 20 "$err" >&2
      return 1
    fi
    sleep 0.1
  done
  echo "the host does not answer on port $port" >&2
  return 1
}

stop_host() {
  kill -TERM "$host_pid" 2>/dev/null || true
  local status=0
  wait "$host_pid" || status=$?
  return "$status"
}
