#!/usr/bin/env bash
# The HTTP engine against nginx on this machine, in one run, with the same wrk connection counts:
# a static 4 KB file from both, and a template page from ours (nginx has no templates; its
# figure for the 4 KB file is the reference). Prints a table of requests per second.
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
ours_pid=""
nginx_pid=""
cleanup() {
  [ -n "$ours_pid" ] && kill "$ours_pid" 2>/dev/null && wait "$ours_pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/content" "$work/nginx"
cp testdata/web/content/* "$work/content/"
chmod -R a+rX "$work/content"

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}
ours_port=$(free_port)
nginx_port=$(free_port)
cpus=$(nproc 2>/dev/null || echo 2)
wrk_threads=$(( cpus < 4 ? cpus : 4 ))

# Ours: the engine with the worker's defaults, no per-request log lines.
"$server_exe" "$work/content" --port "$ours_port" --address 127.0.0.1 --max-clients 1000 --log 0 \
  >"$work/ours.log" 2>&1 &
ours_pid=$!

# nginx: one worker process per processor, static files, keep-alive without a limit.
cat >"$work/nginx/nginx.conf" <<EOF
worker_processes auto;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events { worker_connections 4096; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 100000000;
  keepalive_timeout 120s;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  types { text/html htm html; }
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/content;
  }
}
EOF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' >"$work/nginx/stdout.log" 2>&1 &
nginx_pid=$!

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

# Both must serve the same bytes.
if ! cmp -s <(curl -s "http://127.0.0.1:$ours_port/4k.htm") <(curl -s "http://127.0.0.1:$nginx_port/4k.htm"); then
  echo "the two servers do not serve the same 4 KB file" >&2
  exit 1
fi

rps() {  # url connections -> requests per second
  wrk -t "$wrk_threads" -c "$2" -d "${seconds}s" --latency "$1" 2>/dev/null | awk '/^Requests\/sec:/ {print $2}'
}

echo "HTTP engine vs nginx $(nginx -v 2>&1 | sed 's/.*nginx\///'), wrk $wrk_threads threads, ${seconds}s per run, $cpus processors"
printf "%-12s %16s %16s %10s %18s\n" "connections" "ours 4KB req/s" "nginx 4KB req/s" "ours/nginx" "ours template req/s"
for c in "${counts[@]}"; do
  ours=$(rps "http://127.0.0.1:$ours_port/4k.htm" "$c")
  theirs=$(rps "http://127.0.0.1:$nginx_port/4k.htm" "$c")
  template=$(rps "http://127.0.0.1:$ours_port/page.xtm" "$c")
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { if (b > 0) printf "%.0f%%", 100 * a / b; else print "-" }')
  printf "%-12s %16s %16s %10s %18s\n" "$c" "$ours" "$theirs" "$ratio" "$template"
done
