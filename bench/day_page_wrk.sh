#!/usr/bin/env bash
# The browser's day page against a static file of the same size from the same server, in one
# run, with the same wrk connection counts: the server (day_page_http_server) holds a busy day
# today (three calendars, twenty appointments, tasks and events); the script logs in through
# "/dologin.add", takes the session's cookie, fetches the day page once with it and stores those
# very bytes as a static file of the content folder. wrk then loads "/day.xtm" with the cookie
# and the static file with the same cookie, taking turns once each a round, for the rounds
# (TIDORA_HTTP_ROUNDS, default 5); printed are min / median / max of each side's requests per
# second and of the ratios taken round by round.
#
#   bench/day_page_wrk.sh [build-dir] [seconds per run] [connection counts...]
#   defaults: build/native, 10 s, connections 10 100
#
# Needs wrk and curl (Debian packages, installed by `scripts/deps.sh bench`) and the native build's
# bench/day_page_http_server.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/native}
seconds=${2:-10}
shift $(( $# > 2 ? 2 : $# ))
counts=("$@")
[ ${#counts[@]} -eq 0 ] && counts=(10 100)

server_exe=$build/bench/day_page_http_server
for tool in wrk curl; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is missing (scripts/deps.sh bench installs it)" >&2; exit 1; }
done
[ -x "$server_exe" ] || { echo "$server_exe is missing: build the native tree first" >&2; exit 1; }

work=$(mktemp -d /tmp/tidora-day-bench.XXXXXX)
rounds=${TIDORA_HTTP_ROUNDS:-5}
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/content"
cp worker/content/* "$work/content/"

"$server_exe" "$work/content" --max-clients 1000 >"$work/server.log" 2>&1 &
server_pid=$!
port=""
for _ in $(seq 200); do
  port=$(awk '/^plain port/ {print $3}' "$work/server.log")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "the server did not start:" >&2; cat "$work/server.log" >&2; exit 1; }
base=http://127.0.0.1:$port

# The login: its redirect goes to the day page, its cookie names the session.
cookie=$(curl -s -o /dev/null -D - -d 'Name=admin&Pwd=bench&SuccessLogin=/day.xtm&InvalidLogin=/InvalidLogin.htm' \
  "$base/dologin.add" | tr -d '\r' | awk -F'[ ;]' 'tolower($1) == "set-cookie:" {c = $2} END {print c}')
[ -n "$cookie" ] || { echo "the login gave no cookie" >&2; exit 1; }
curl -s -H "Cookie: $cookie" -o "$work/day.html" "$base/day.xtm"
if ! grep -q 'Appointment 19' "$work/day.html" || grep -q 'no longer logged in' "$work/day.html"; then
  echo "the day page does not show the logged-in day" >&2
  exit 1
fi
cp "$work/day.html" "$work/content/dayfile.htm"
curl -s -H "Cookie: $cookie" -o "$work/static.html" "$base/dayfile.htm"
cmp -s "$work/day.html" "$work/static.html" || { echo "the static file is not served whole" >&2; exit 1; }
bytes=$(stat -c %s "$work/day.html")

cpus=$(nproc 2>/dev/null || echo 2)
wrk_threads=$(( cpus < 4 ? cpus : 4 ))
rps() {  # path connections -> requests per second
  wrk -t "$wrk_threads" -c "$2" -d "${seconds}s" -H "Cookie: $cookie" "$base$1" 2>/dev/null |
    awk '/^Requests\/sec:/ {print $2}'
}
source bench/figures.sh

echo "the day page vs a static file of its size ($bytes bytes), wrk $wrk_threads threads, ${seconds}s per run," \
  "$rounds rounds, $cpus processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%-46s %10s %10s %10s\n" "requests per second" "min" "median" "max"
for c in "${counts[@]}"; do
  : >"$work/day.$c"; : >"$work/static.$c"
  for _ in $(seq "$rounds"); do
    rps /day.xtm "$c" >>"$work/day.$c"
    rps /dayfile.htm "$c" >>"$work/static.$c"
  done
  printf "%-46s %s\n" "$c connections: day page, logged in" "$(spread <"$work/day.$c")"
  printf "%-46s %s\n" "$c connections: static file, same size" "$(spread <"$work/static.$c")"
  printf "%-46s %s\n" "$c connections: day page / static file" "$(ratios "$work/day.$c" "$work/static.$c")"
done
