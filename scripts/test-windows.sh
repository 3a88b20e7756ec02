#!/usr/bin/env bash
# Runs the Windows build's tests under Wine (ctest with wine as the cross-compiling emulator).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/windows
source scripts/wine-env.sh "$build"
trap wine_shutdown EXIT
wine_display
wine_prepare
ctest --test-dir "$build" --output-on-failure --timeout 900 -j "${TIDORA_JOBS:-2}" "$@"
