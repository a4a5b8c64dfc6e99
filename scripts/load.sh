#!/usr/bin/env bash
# Load on the management API of a running host beside nginx serving the same bytes, on loopback
# only. The host holds 256 "ServerCargoArrived" events with two cargos each; wrk (four
# connections, two threads) asks "/status" and then "/events" for LOAD_SECONDS seconds each
# (default 10), at most LOAD_REQUESTS requests per run (default 2000000), first of the host and
# then of nginx. Prints one "figures:" line per run and the host's requests per second as a ratio
# of nginx's.
#
#   scripts/load.sh [BUILD_DIR]     (default build/bench; needs tessmark-host built there)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/bench}" && pwd)
seconds=${LOAD_SECONDS:-10}
requests=${LOAD_REQUESTS:-2000000}
threads=2
connections=4
# The host serves with four workers; nginx gets as many worker processes.
nginx_workers=4
# shellcheck source=host-control.sh
source "$root/scripts/host-control.sh"

for tool in wrk nginx curl; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps.sh --with-bench" >&2; exit 1; }
done

port=$(pick_free_port)
nginx_port=$(pick_free_port)
nginx_dir="$build/nginx"
log=$(mktemp)
nginx_pid=
stop_nginx() {
  if [[ -n $nginx_pid ]]; then
    kill -QUIT "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
    nginx_pid=
  fi
}
trap 'stop_nginx; stop_host >/dev/null 2>&1 || true; rm -f "$log"' EXIT
# The host's standard output carries a log line per request; only its errors are kept.
start_host "$port" /dev/null "$log" "$build/tessmark-host" --serve "$root/bench/scenarios/hold_cargo_events.lua"

# nginx serves, from files, the bytes that the host serves.
rm -rf "$nginx_dir"
mkdir -p "$nginx_dir/root" "$nginx_dir/temp"
curl -s "http://127.0.0.1:$port/events" >"$nginx_dir/root/events"
curl -s "http://127.0.0.1:$port/status" >"$nginx_dir/root/status"
held=$(grep -o '"_seq":' "$nginx_dir/root/events" | wc -l)
if [[ $held -ne 256 ]]; then
  echo "the host holds $held events, not 256" >&2
  exit 1
fi

cat >"$nginx_dir/nginx.conf" <<EOF
daemon off;
worker_processes $nginx_workers;
pid $nginx_dir/nginx.pid;
error_log $nginx_dir/error.log warn;
events { worker_connections 256; }
http {
  types { }
  default_type application/json;
  # The host logs a line per request to a discarded output; so does nginx.
  access_log /dev/null;
  sendfile on;
  # Both servers close the connection after every reply.
  keepalive_timeout 0;
  client_body_temp_path $nginx_dir/temp/body;
  proxy_temp_path $nginx_dir/temp/proxy;
  fastcgi_temp_path $nginx_dir/temp/fastcgi;
  uwsgi_temp_path $nginx_dir/temp/uwsgi;
  scgi_temp_path $nginx_dir/temp/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    root $nginx_dir/root;
    location = /events { try_files /events =404; }
    location = /status { try_files /status =404; }
  }
}
EOF
nginx -c "$nginx_dir/nginx.conf" -p "$nginx_dir" 2>>"$nginx_dir/error.log" &
nginx_pid=$!
# nginx listens before it writes its pid file.
timeout 10 bash -c "while [[ ! -s '$nginx_dir/nginx.pid' ]] && kill -0 $nginx_pid 2>/dev/null; do sleep 0.1; done" || true
if [[ ! -s $nginx_dir/nginx.pid ]]; then
  echo "nginx did not start; its errors:" >&2
  tail -n 20 "$nginx_dir/error.log" >&2
  exit 1
fi
for target in /status /events; do
  if ! curl -s "http://127.0.0.1:$nginx_port$target" | cmp -s - "$nginx_dir/root${target}"; then
    echo "nginx does not serve the host's bytes for $target" >&2
    exit 1
  fi
done

echo "--- how the host and nginx are compared"
echo "Both serve the same bytes on 127.0.0.1 and close the connection after every reply (nginx: keepalive_timeout 0,"
echo "$nginx_workers worker processes, sendfile on, access log to /dev/null; the host: its four workers, its log to /dev/null)."
echo "wrk sends both the same request with \"Connection: close\". nginx's reply says \"Connection: close\", so wrk opens"
echo "the next connection at once; the host's reply has no \"Connection\" field, so wrk first tries the closed"
echo "connection and fails a read (counted as \"closed\"). That extra failed write and read favours nginx."

# run_wrk NAME PORT TARGET: one bounded wrk run; prints its figures line and remembers its requests/s.
declare -A rps
run_wrk() {
  local name=$1 url="http://127.0.0.1:$2$3" output
  echo "--- wrk: $name GET $3, $connections connections, $threads threads, ${seconds} s"
  output=$(wrk -t"$threads" -c"$connections" -d"${seconds}s" --latency -H "Connection: close" \
    -s "$root/bench/load/bounded.lua" "$url" -- $((requests / threads)))
  echo "$output" | grep '^figures:' | sed "s/^figures:/figures: $name/"
  rps[$name]=$(echo "$output" | sed -n 's/^figures:.* rps=\([0-9]*\).*/\1/p')
}

for target in /status /events; do
  bytes=$(stat -c %s "$nginx_dir/root${target}")
  echo "=== GET $target: $bytes-byte body, 256 events held"
  run_wrk host "$port" "$target"
  run_wrk nginx "$nginx_port" "$target"
  awk -v t="$target" -v h="${rps[host]}" -v n="${rps[nginx]}" \
    'BEGIN { printf "ratio: GET %s host %d/s, nginx %d/s: host/nginx = %.2f\n", t, h, n, (n > 0 ? h / n : 0) }'
done
