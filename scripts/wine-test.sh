#!/usr/bin/env bash
# The emulator ctest runs every Windows test program through: wine, with the program's output
# in a file that is printed when the program has ended.
#
# Processes that Wine starts on the way inherit the program's output: the virtual desktop's
# explorer, which lives until the last window of any program is gone, a crashed program's
# debugger, programs a test starts. Given ctest's pipe they would hold the test open until
# they end (until every other windowed test has ended, or for ever); given the file they
# hold nothing.
#
# A program that has not ended after TIDORA_WINE_TEST_LIMIT seconds (default 820: with at most
# 45 s for the backtraces, still inside ctest's limit of 900) is stopped here instead of by
# ctest, so that what it printed so far and where its threads stood are shown: ctest would drop
# both. (The debugger may need longer than that for a program of a thousand threads: then only
# the output is shown.)
out=$(mktemp "${TMPDIR:-/tmp}/tidora-wine-test.XXXXXX") || exit 1
limit=${TIDORA_WINE_TEST_LIMIT:-820}
wine "$@" </dev/null >"$out" 2>&1 &
pid=$!

# The watchdog: at the limit it notes where the threads stand and ends the program.
watch() {
  local timer=""
  trap '[ -n "$timer" ] && kill "$timer" 2>/dev/null; exit 0' TERM
  sleep "$limit" &
  timer=$!
  wait "$timer"
  touch "$out.late"
  timeout 45 winedbg --command "bt all" 2>/dev/null |
    "$(dirname "$0")/wine-stacks.py" "$1" >"$out.threads" 2>&1
  kill "$pid" 2>/dev/null
  sleep 5
  kill -9 "$pid" 2>/dev/null
}
watch "$1" </dev/null >/dev/null 2>&1 &
watchdog=$!

wait "$pid"
rc=$?
kill "$watchdog" 2>/dev/null
wait "$watchdog" 2>/dev/null
cat "$out"
if [ -e "$out.late" ]; then
  echo "wine-test.sh: $(basename "$1") did not end within $limit s; the threads of the test's programs:"
  cat "$out.threads" 2>/dev/null
  rc=124
fi
rm -f "$out" "$out.late" "$out.threads"
exit "$rc"
