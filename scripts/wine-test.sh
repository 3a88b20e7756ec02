#!/usr/bin/env bash
# The emulator ctest runs every Windows test program through: wine, with the program's output
# in a file that is printed when the program has ended.
#
# Processes that Wine starts on the way inherit the program's output: the virtual desktop's
# explorer, which lives until the last window of any program is gone, a crashed program's
# debugger, programs a test starts. Given ctest's pipe they would hold the test open until
# they end (until every other windowed test has ended, or for ever); given the file they
# hold nothing.
out=$(mktemp "${TMPDIR:-/tmp}/tidora-wine-test.XXXXXX") || exit 1
wine "$@" </dev/null >"$out" 2>&1
rc=$?
cat "$out"
rm -f "$out"
exit "$rc"
