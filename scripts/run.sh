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
    # The libraries the framework loads by name sit beside the program.
    if [ -e "$build/dbtools/maintenance/dbmend.dll" ]; then
      cp -f "$build/dbtools/maintenance/dbmend.dll" "$demo/client/dbmend.dll"
    fi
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
    (cd "$demo/client" && wine ./Tidora.exe </dev/null >/dev/null 2>&1 &) </dev/null >/dev/null 2>&1
  fi
fi

# --- The database server (TidoraDbServer) beside the client, on the demo data folder. ---
# It runs as a program (/r) from build/windows/demo/dbserver with its own "qu.ini" on
# demo/data, listening on 127.0.0.1 port 1970 (the defaults of its registry values in the
# Wine prefix). A server already answering on that port is left running.
dbserver="$build/dbserver/TidoraDbServer.exe"
if [ -e "$dbserver" ]; then
  dbdemo="$(pwd)/$build/demo"
  mkdir -p "$dbdemo/dbserver" "$dbdemo/data"
  if (exec 3<>/dev/tcp/127.0.0.1/1970) 2>/dev/null; then
    echo "The database server already answers on 127.0.0.1:1970; not started again."
  else
    cp -f "$dbserver" "$dbdemo/dbserver/TidoraDbServer.exe"
    if [ ! -e "$dbdemo/dbserver/qu.ini" ]; then
      printf '[Pfade]\r\nDaten=Z:%s\r\n' "$(echo "$dbdemo/data" | tr / '\\')" > "$dbdemo/dbserver/qu.ini"
    fi
    source scripts/wine-env.sh "$build"
    wine_prepare || true
    (cd "$dbdemo/dbserver" && wine ./TidoraDbServer.exe /r </dev/null >/dev/null 2>&1 &) </dev/null >/dev/null 2>&1
    for _ in $(seq 100); do
      (exec 3<>/dev/tcp/127.0.0.1/1970) 2>/dev/null && break
      sleep 0.2
    done
    if (exec 3<>/dev/tcp/127.0.0.1/1970) 2>/dev/null; then
      echo "Database server: $dbdemo/dbserver/TidoraDbServer.exe on 127.0.0.1:1970 (data folder $dbdemo/data,"
      echo "log folder $dbdemo/dbserver/Log). End it with: (cd $dbdemo/dbserver && WINEPREFIX=$WINEPREFIX wine ./TidoraDbServer.exe /e /x)"
      echo "or, without a display, with: WINEPREFIX=$WINEPREFIX wineserver -k"
    else
      echo "The database server did not start; see $dbdemo/dbserver/Log."
    fi
  fi
fi

# --- The worker (TidoraWorker) beside the client, on the demo data folder. ---
# It runs as a program (/r) from build/windows/demo/worker with its own "qu.ini" on demo/data.
# TidoraWorkerDemoSettings stores the demo's settings for its workstation: the web server on
# 127.0.0.1 only (the listen-address setting "TDWIServerListenAddressPlatz<n>"), at the port in
# TIDORA_WORKER_PORT (8180 by default), content folder .\Web, a copy of worker/content.
worker="$build/worker/TidoraWorker.exe"
workerdemo_settings="$build/worker/TidoraWorkerDemoSettings.exe"
if [ -e "$worker" ] && [ -e "$workerdemo_settings" ]; then
  wdemo="$(pwd)/$build/demo"
  wport=${TIDORA_WORKER_PORT:-8180}
  mkdir -p "$wdemo/worker/Web" "$wdemo/data"
  if (exec 3<>/dev/tcp/127.0.0.1/$wport) 2>/dev/null; then
    echo "Something already answers on 127.0.0.1:$wport; the worker is not started (set TIDORA_WORKER_PORT)."
  else
    cp -f "$worker" "$wdemo/worker/TidoraWorker.exe"
    cp -rf worker/content/. "$wdemo/worker/Web/"
    if [ ! -e "$wdemo/worker/qu.ini" ]; then
      printf '[Pfade]\r\nDaten=Z:%s\r\n' "$(echo "$wdemo/data" | tr / '\\')" > "$wdemo/worker/qu.ini"
    fi
    source scripts/wine-env.sh "$build"
    wine_prepare || true
    wini="Z:$(echo "$wdemo/worker/qu.ini" | tr / '\\')"
    url=$(wine "$workerdemo_settings" "$wini" "$wport" </dev/null 2>/dev/null | tr -d '\r' | tail -1)
    (cd "$wdemo/worker" && wine ./TidoraWorker.exe /r </dev/null >/dev/null 2>&1 &) </dev/null >/dev/null 2>&1
    for _ in $(seq 100); do
      (exec 3<>/dev/tcp/127.0.0.1/$wport) 2>/dev/null && break
      sleep 0.2
    done
    if (exec 3<>/dev/tcp/127.0.0.1/$wport) 2>/dev/null; then
      echo "Worker: $wdemo/worker/TidoraWorker.exe serving ${url:-http://127.0.0.1:$wport/}index.htm"
      echo "  (127.0.0.1 only; log folder $wdemo/worker/Log). End it with:"
      echo "  (cd $wdemo/worker && WINEPREFIX=$WINEPREFIX wine ./TidoraWorker.exe /e /x)"
      echo "  or, without a display, with: WINEPREFIX=$WINEPREFIX wineserver -k"
    else
      echo "The worker did not start; see $wdemo/worker/Log."
    fi
  fi
fi
