#!/usr/bin/env bash
# Starts what exists of the system under Wine: the desktop client on the demo data folder in a
# window when a display exists; otherwise (and besides) it lists what the Windows build made.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TIDORA_RUN_BUILD:-build/windows}
echo "Windows build in $build:"
found=0
for f in "$build"/*.exe "$build"/*/*.exe "$build"/*/*/*.exe "$build"/*.dll "$build"/*/*.dll; do
  [ -e "$f" ] || continue
  case "$f" in *_tests.exe|*/googletest/*|*/demo/*) continue ;; esac
  echo "  $f"
  found=1
done
if [ "$found" = 0 ]; then
  echo "  no program yet: the object model and its tests are built (make test runs them)."
fi

# The desktop client on the demo data folder: build/windows/demo holds the program's own copy
# with its "qu.ini" (the client reads "qu.ini" from its program folder) and the data folder.
client="$build/client/frame/Tidora.exe"
if [ -e "$client" ]; then
  if [ -z "${DISPLAY:-}" ]; then
    echo "No display: the client needs one (set DISPLAY, or run under xvfb-run)."
  else
    demo="$(pwd)/$build/demo"
    mkdir -p "$demo/client" "$demo/data"
    cp -f "$client" "$demo/client/Tidora.exe"
    if [ ! -e "$demo/client/qu.ini" ]; then
      printf '[Pfade]\r\nDaten=Z:%s\r\n' "$(echo "$demo/data" | tr / '\\')" > "$demo/client/qu.ini"
    fi
    source scripts/wine-env.sh "$build"
    wine_prepare || true
    # The demo calendar data: the administrator "admin" with the password in
    # TIDORA_DEMO_PASSWORD, or a random one that TidoraDemoData prints once.
    demodata="$build/client/frame/TidoraDemoData.exe"
    if [ -e "$demodata" ]; then
      ini="Z:$(echo "$demo/client/qu.ini" | tr / '\\')"
      wine "$demodata" "$ini" </dev/null 2>/dev/null | tr -d '\r' || echo "The demo calendar data could not be made."
    fi
    echo "Starting the client: $demo/client/Tidora.exe (data folder $demo/data)."
    echo "Its window opens on display $DISPLAY; log in as admin, close the main window to end it."
    (cd "$demo/client" && wine ./Tidora.exe </dev/null >/dev/null 2>&1 &)
  fi
fi
