#!/usr/bin/env bash
# The HTTP engine against nginx on this machine, in one run, with the same wrk connection counts:
# a static 4 KB file from ours and from two nginx (as configured before, and a second one with
# open_file_cache), and a template page from ours (nginx has no templates; its figure for the
# 4 KB file is the reference). The sides take turns, once each a round, for the rounds
# (TIDORA_HTTP_ROUNDS, default 5); printed are min / median / max of each side's requests per
# second and of the ratios taken round by round.
#
#   bench/http_wrk_vs_nginx.sh [build-dir] [seconds per run] [connection counts...]
#   defaults: build/native, 10 s, connections 10 100 400
#
# Needs wrk and nginx (Debian packages, installed by `scripts/deps.sh bench`) and the test server
# iserver_testserver of the native build.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/native}
seconds=${2:-10}
shift $(( $# > 2 ? 2 : $# ))
counts=("$@")
[ ${#counts[@]} -eq 0 ] && counts=(10 100 400)

server_exe=$build/worker/web/tests/iserver_testserver
for tool in wrk nginx; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is missing (scripts/deps.sh bench installs it)" >&2; exit 1; }
done
[ -x "$server_exe" ] || { echo "$server_exe is missing: build the native tree first" >&2; exit 1; }

work=$(mktemp -d /tmp/tidora-http-bench.XXXXXX)
chmod 755 "$work"
rounds=${TIDORA_HTTP_ROUNDS:-5}
ours_pid=""
nginx_pids=()
cleanup() {
  [ -n "$ours_pid" ] && kill "$ours_pid" 2>/dev/null && wait "$ours_pid" 2>/dev/null || true
  for pid in "${nginx_pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/content"
cp testdata/web/content/* "$work/content/"
chmod -R a+rX "$work/content"

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}
ours_port=$(free_port)
cpus=$(nproc 2>/dev/null || echo 2)
wrk_threads=$(( cpus < 4 ? cpus : 4 ))

# Ours: the engine with the worker's defaults, no per-request log lines.
"$server_exe" "$work/content" --port "$ours_port" --address 127.0.0.1 --max-clients 1000 --log 0 \
  >"$work/ours.log" 2>&1 &
ours_pid=$!

# nginx: one worker process per processor, static files, keep-alive without a limit; the
# second one also keeps open files (open_file_cache), as a tuned installation would.
start_nginx() {  # name port extra-http-lines
  local dir=$work/$1
  mkdir -p "$dir"
  cat >"$dir/nginx.conf" <<EOF
worker_processes auto;
pid $dir/nginx.pid;
error_log $dir/error.log warn;
events { worker_connections 4096; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 100000000;
  keepalive_timeout 120s;
  client_body_temp_path $dir/body;
  proxy_temp_path $dir/proxy;
  fastcgi_temp_path $dir/fastcgi;
  uwsgi_temp_path $dir/uwsgi;
  scgi_temp_path $dir/scgi;
  types { text/html htm html; }
  $3
  server {
    listen 127.0.0.1:$2;
    root $work/content;
  }
}
EOF
  nginx -p "$dir" -c "$dir/nginx.conf" -g 'daemon off;' >"$dir/stdout.log" 2>&1 &
  nginx_pids+=($!)
}
nginx_port=$(free_port)
cached_port=$(free_port)
start_nginx nginx "$nginx_port" ""
start_nginx nginx-cached "$cached_port" "open_file_cache max=1000 inactive=60s; open_file_cache_valid 60s;"

wait_port() {
  for _ in $(seq 100); do
    if curl -s -o /dev/null "http://127.0.0.1:$1/4k.htm"; then return 0; fi
    sleep 0.1
  done
  echo "nothing answers on port $1" >&2
  return 1
}
wait_port "$ours_port"
wait_port "$nginx_port"
wait_port "$cached_port"

# Both must serve the same bytes.
if ! cmp -s <(curl -s "http://127.0.0.1:$ours_port/4k.htm") <(curl -s "http://127.0.0.1:$nginx_port/4k.htm"); then
  echo "the two servers do not serve the same 4 KB file" >&2
  exit 1
fi

rps() {  # url connections -> requests per second
  wrk -t "$wrk_threads" -c "$2" -d "${seconds}s" --latency "$1" 2>/dev/null | awk '/^Requests\/sec:/ {print $2}'
}

source bench/figures.sh

echo "HTTP engine vs nginx $(nginx -v 2>&1 | sed 's/.*nginx\///'), wrk $wrk_threads threads, ${seconds}s per run," \
  "$rounds rounds, $cpus processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%-46s %10s %10s %10s\n" "requests per second" "min" "median" "max"
for c in "${counts[@]}"; do
  : >"$work/ours.$c"; : >"$work/nginx.$c"; : >"$work/cached.$c"; : >"$work/template.$c"
  for _ in $(seq "$rounds"); do
    rps "http://127.0.0.1:$ours_port/4k.htm" "$c" >>"$work/ours.$c"
    rps "http://127.0.0.1:$nginx_port/4k.htm" "$c" >>"$work/nginx.$c"
    rps "http://127.0.0.1:$cached_port/4k.htm" "$c" >>"$work/cached.$c"
    rps "http://127.0.0.1:$ours_port/page.xtm" "$c" >>"$work/template.$c"
  done
  printf "%-46s %s\n" "$c connections: ours, 4 KB file" "$(spread <"$work/ours.$c")"
  printf "%-46s %s\n" "$c connections: nginx, 4 KB file" "$(spread <"$work/nginx.$c")"
  printf "%-46s %s\n" "$c connections: nginx open_file_cache" "$(spread <"$work/cached.$c")"
  printf "%-46s %s\n" "$c connections: ours, template page" "$(spread <"$work/template.$c")"
  printf "%-46s %s\n" "$c connections: ours / nginx" "$(ratios "$work/ours.$c" "$work/nginx.$c")"
  printf "%-46s %s\n" "$c connections: ours / nginx open_file_cache" "$(ratios "$work/ours.$c" "$work/cached.$c")"
done
