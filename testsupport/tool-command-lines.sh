#!/usr/bin/env bash
# The command lines of the console tools: --help and unknown options print the usage and exit
# 2, a wrong value is refused, a failure gives a non-zero exit code and a message.
#   tool-command-lines.sh <runner or ""> <testdata folder> name=program...
# The runner (the Windows build's emulator) goes in front of every program; the cases of a tool
# run only when the tool is named.
set -u
runner=$1
testdata=$2
shift 2
declare -A tool
for pair in "$@"; do tool[${pair%%=*}]=${pair#*=}; done

work=$(mktemp -d "${TMPDIR:-/tmp}/tidora-tools.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
failures=0
passes=0

# expect <name> <exit code> <text in the output> <tool> [arguments...]
expect() {
  local what=$1 code=$2 text=$3 name=$4
  shift 4
  [ -n "${tool[$name]:-}" ] || return 0
  local out rc
  out=$(cd "$work" && $runner "${tool[$name]}" "$@" 2>&1)
  rc=$?
  if [ "$rc" -ne "$code" ] || [[ "$out" != *"$text"* ]]; then
    echo "FAIL $name $what: exit $rc (wanted $code), output:"
    echo "$out" | head -5
    failures=$((failures + 1))
  else
    passes=$((passes + 1))
  fi
}

ics=$testdata/ical/all-day-events.ics
for t in ical_import ical_describe iserver_testserver TidoraDemoData; do
  expect "--help" 2 "usage: $t" $t --help
  expect "unknown option" 2 "unknown option --bogus" $t --bogus x
  expect "nothing given" 2 "usage: $t" $t
done
expect "option without its value" 2 "needs a value" ical_import "$ics" --data
expect "calendar id not a number" 2 "is no number" ical_import --calendar abc "$ics"
expect "calendar id with a tail" 2 "is no number" ical_import --calendar 2x "$ics"
expect "missing data folder" 1 "does not exist" ical_import --data "$work/none" "$ics"
[ ! -e "$work/none" ] || { echo "FAIL ical_import made the missing data folder"; failures=$((failures + 1)); }
expect "missing data folder made" 0 "result: ok" ical_import --data "$work/made" --create "$ics"
expect "a file that is not there" 1 "== missing.ics" ical_import "$work/missing.ics" "$ics"
expect "a good file" 0 "result: ok" ical_import "$ics"
expect "describe a file" 0 "" ical_describe "$ics"
expect "port not a number" 2 "wants a number" iserver_testserver "$work" --port eighty
expect "two content folders" 2 "usage:" iserver_testserver "$work" "$work"
expect "settings file missing" 1 "does not exist" TidoraDemoData 'C:\no\such\folder\qu.ini'
expect "settings file missing" 1 "does not exist" TidoraDemoData "$work/none/qu.ini"

# The test web server listens on 127.0.0.1 when not told otherwise.
if [ -n "${tool[iserver_testserver]:-}" ] && [ -z "$runner" ] && command -v ss >/dev/null; then
  "${tool[iserver_testserver]}" "$testdata/web/content" --port 0 --seconds 20 >"$work/server.out" 2>&1 &
  server=$!
  for _ in $(seq 100); do grep -q 'plain port' "$work/server.out" && break; sleep 0.1; done
  port=$(sed -n 's/^plain port //p' "$work/server.out")
  listening=$(ss -ltnH "sport = :$port" | awk '{print $4}')
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  if [ "$listening" = "127.0.0.1:$port" ]; then
    passes=$((passes + 1))
  else
    echo "FAIL iserver_testserver listens on '$listening' (wanted 127.0.0.1:$port)"
    failures=$((failures + 1))
  fi
fi

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
