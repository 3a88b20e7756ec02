#!/usr/bin/env bash
# Starts what exists of the system under Wine. The programs come with later work; until then
# this lists what the Windows build has made.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/windows
echo "Windows build in $build:"
found=0
for f in "$build"/*.exe "$build"/*/*.exe "$build"/*/*/*.exe "$build"/*.dll "$build"/*/*.dll; do
  [ -e "$f" ] || continue
  case "$f" in *_tests.exe|*/googletest/*) continue ;; esac
  echo "  $f"
  found=1
done
if [ "$found" = 0 ]; then
  echo "  no program yet: the object model and its tests are built (make test runs them)."
fi
