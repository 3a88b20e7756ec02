#!/usr/bin/env bash
# The first use as the README gives it, scripted against `make run` (scripts/run.sh):
#   1. with a display: the demo data is made and its password printed, the servers start, the
#      client logs in as admin with the printed password; closing the client stops everything:
#      no program of ours is left and the ports are closed;
#   2. without a display: the servers start on a display of their own, the browser address is
#      printed, and Ctrl+C stops them the same way.
# Everything runs in a scratch folder with a Wine prefix, ports and displays of its own, so the
# test can run beside the other tests.
#   testsupport/first-use.sh <windows build folder> <FirstUseDriver.exe>
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "$1")
driver=$(realpath "$2")
scratch=$(mktemp -d /tmp/tidora-first-use.XXXXXX)
xvfb=""
runner=""
cleanup() {
  [ -n "$runner" ] && kill -INT "$runner" 2>/dev/null && wait "$runner" 2>/dev/null || true
  WINEPREFIX=$scratch/prefix wineserver -k 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() { echo "first use: $*" >&2; echo "--- make run printed:" >&2; cat "$scratch/run.out" >&2 || true; exit 1; }
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
# Waits up to $2 seconds for the line matching $1 in what make run printed.
await_line() {
  for _ in $(seq $(($2 * 5))); do grep -q -- "$1" "$scratch/run.out" 2>/dev/null && return 0; sleep 0.2; done
  return 1
}

export TIDORA_WINEPREFIX=$scratch/prefix TIDORA_RUN_BUILD=$build
export TIDORA_DB_PORT=$(free_port) TIDORA_WORKER_PORT=$(free_port)
unset TIDORA_DEMO_PASSWORD

# --- 1. With a display ---
n=140
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
export TIDORA_DEMO_FOLDER=$scratch/demo
DISPLAY=":$n" scripts/run.sh >"$scratch/run.out" 2>&1 &
runner=$!
await_line "Starting the client" 240 || fail "the client was not started"
password=$(sed -n 's/.*log in as admin with the password \([^ ]*\) (shown only now).*/\1/p' "$scratch/run.out")
[ -n "$password" ] || fail "no password was printed"
answers "$TIDORA_DB_PORT" || fail "the database server does not answer"
answers "$TIDORA_WORKER_PORT" || fail "the worker's web server does not answer"
(export WINEPREFIX=$scratch/prefix DISPLAY=":$n"; wine "$driver" "$password" </dev/null) >"$scratch/driver.out" 2>/dev/null ||
  { cat "$scratch/driver.out" >&2; fail "the client could not be used"; }
grep -q "logged in" "$scratch/driver.out" || fail "no login"
for _ in $(seq 300); do kill -0 "$runner" 2>/dev/null || break; sleep 0.2; done
kill -0 "$runner" 2>/dev/null && fail "make run did not end when the client closed"
wait "$runner" || fail "make run ended with an error"
runner=""
answers "$TIDORA_DB_PORT" && fail "the database server's port is still open"
answers "$TIDORA_WORKER_PORT" && fail "the worker's port is still open"
grep -q "Stopping TidoraDbServer.exe" "$scratch/run.out" || fail "the database server was not stopped"
echo "first use with a display: logged in, closing the client stopped the servers"

# --- 2. Without a display: the servers only, until Ctrl+C ---
export TIDORA_DEMO_FOLDER=$scratch/demo-headless
# A terminal's Ctrl+C reaches the whole process group; a background job would ignore it.
(unset DISPLAY; exec python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.setsid(); os.execvp(sys.argv[1], sys.argv[1:])' scripts/run.sh) >"$scratch/run.out" 2>&1 &
runner=$!
await_line "The servers run until Ctrl+C" 240 || fail "the servers did not start without a display"
grep -q "index.htm" "$scratch/run.out" || fail "no browser address was printed"
answers "$TIDORA_DB_PORT" || fail "the database server does not answer"
kill -INT -- "-$runner" 2>/dev/null || kill -INT "$runner"
for _ in $(seq 300); do kill -0 "$runner" 2>/dev/null || break; sleep 0.2; done
kill -0 "$runner" 2>/dev/null && fail "Ctrl+C did not end make run"
wait "$runner" || true
runner=""
answers "$TIDORA_DB_PORT" && fail "the database server's port is still open after Ctrl+C"
answers "$TIDORA_WORKER_PORT" && fail "the worker's port is still open after Ctrl+C"
grep -q "Stopping TidoraDbServer.exe" "$scratch/run.out" || fail "the database server was not stopped"
echo "first use without a display: Ctrl+C stopped the servers"
