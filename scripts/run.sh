#!/usr/bin/env bash
# Starts the system under Wine on the demo data folder (build/windows/demo) and stays in the
# foreground while it runs:
#   - the database server (TidoraDbServer /r) on 127.0.0.1:1970, serving demo/data;
#   - the worker (TidoraWorker /r) with its web server on 127.0.0.1 (TIDORA_WORKER_PORT, 8180);
#   - the desktop client, through the database server (transaction mode 2), when a display
#     exists, with our Simple MAPI (MAPI32.DLL and its MAPI32.ini) beside it.
# TIDORA_DB_PORT, TIDORA_WORKER_PORT and TIDORA_DEMO_FOLDER choose other ports and another demo
# folder (the database server's port is then written into its settings).
# Closing the client, or Ctrl+C, stops the servers. Without a display the servers run on a
# display of their own until Ctrl+C.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TIDORA_RUN_BUILD:-build/windows}
dbport=${TIDORA_DB_PORT:-1970}
wport=${TIDORA_WORKER_PORT:-8180}
demo=${TIDORA_DEMO_FOLDER:-$(realpath -m "$build")/demo}

winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
wait_for_port() {
  for _ in $(seq 150); do answers "$1" && return 0; sleep 0.2; done
  return 1
}
# A program's own copy in the demo folder with its "qu.ini" (settings read from its program
# folder); $3 is what goes into the ini besides the data folder.
place() {
  local exe=$1 folder=$2 extra=${3:-}
  mkdir -p "$folder"
  cp -f "$exe" "$folder/"
  printf '[Pfade]\r\nDaten=%s\r\n%b' "$(winpath "$demo/data")" "$extra" > "$folder/qu.ini"
}

client="$build/client/frame/Tidora.exe"
dbserver="$build/dbserver/TidoraDbServer.exe"
worker="$build/worker/TidoraWorker.exe"
for exe in "$client" "$dbserver"; do
  if [ ! -e "$exe" ]; then
    echo "$exe is missing: build the Windows tree first (make run does)." >&2
    exit 1
  fi
done

had_display=${DISPLAY:-}
source scripts/wine-env.sh "$build"
wine_display
wine_prepare || true
mkdir -p "$demo/data"

started=()   # "program folder|exe" of every server this script started
stop_all() {
  trap - EXIT INT TERM
  for entry in "${started[@]}"; do
    local folder=${entry%%|*} exe=${entry##*|}
    echo "Stopping $exe."
    (cd "$folder" && timeout 60 wine "./$exe" /e /x </dev/null >/dev/null 2>&1) || true
  done
  wineserver -k 2>/dev/null || true
  wine_shutdown || true
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# The demo calendar data: the administrator "admin" with the password in TIDORA_DEMO_PASSWORD,
# or a random one that TidoraDemoData prints once, when the data folder is new.
place "$client" "$demo/client"
if [ -e "$build/client/frame/TidoraDemoData.exe" ]; then
  wine "$build/client/frame/TidoraDemoData.exe" "$(winpath "$demo/client/qu.ini")" </dev/null 2>/dev/null |
    tr -d '\r' || echo "The demo calendar data could not be made."
fi

# --- The database server ---
if answers $dbport; then
  echo "Something already answers on 127.0.0.1:$dbport; the database server is not started again."
else
  place "$dbserver" "$demo/dbserver"
  if [ -n "${TIDORA_DB_PORT:-}" ]; then
    wine reg add 'HKLM\SOFTWARE\Varnholt Gbr\TidoraDbServer' /v Port /d "$dbport" /f </dev/null >/dev/null 2>&1
  fi
  (cd "$demo/dbserver" && exec wine ./TidoraDbServer.exe /r </dev/null >/dev/null 2>&1) &
  started+=("$demo/dbserver|TidoraDbServer.exe")
  if wait_for_port $dbport; then
    echo "Database server: 127.0.0.1:$dbport, data folder $demo/data (log: $demo/dbserver/Log)."
  else
    echo "The database server did not start; see $demo/dbserver/Log." >&2
    exit 1
  fi
fi

# --- The worker: its web server on 127.0.0.1 only, content folder .\Web (worker/content). ---
settings="$build/worker/TidoraWorkerDemoSettings.exe"
url=""
if [ -e "$worker" ] && [ -e "$settings" ]; then
  if answers "$wport"; then
    echo "Something already answers on 127.0.0.1:$wport; the worker is not started (set TIDORA_WORKER_PORT)."
  else
    place "$worker" "$demo/worker"
    mkdir -p "$demo/worker/Web"
    cp -rf worker/content/. "$demo/worker/Web/"
    url=$(wine "$settings" "$(winpath "$demo/worker/qu.ini")" "$wport" </dev/null 2>/dev/null | tr -d '\r' | tail -1)
    (cd "$demo/worker" && exec wine ./TidoraWorker.exe /r </dev/null >/dev/null 2>&1) &
    started+=("$demo/worker|TidoraWorker.exe")
    if wait_for_port "$wport"; then
      echo "Worker: its web server at ${url:-http://127.0.0.1:$wport/}index.htm (log: $demo/worker/Log)."
    else
      echo "The worker did not start; see $demo/worker/Log."
    fi
  fi
fi

# --- The client, through the database server ---
if [ -z "$had_display" ]; then
  echo "No display: the desktop client needs one (run 'xvfb-run -a make run', or set DISPLAY)."
  echo "The servers run until Ctrl+C."
  while true; do sleep 1; done
fi
place "$client" "$demo/client" \
  "[Datenbank_intern]\r\nTMMode=2\r\nServerIp=127.0.0.1\r\nServerPort=$dbport\r\n"
# The libraries the client loads by name sit beside it, Simple MAPI (our MAPI32.DLL) among them.
for library in "$build/dbtools/maintenance/dbmend.dll" "$build/dbtools/browse/tabscope.dll" \
               "$build/platform/mapi/MAPI32.DLL"; do
  [ -e "$library" ] && cp -f "$library" "$demo/client/"
done
# Its configuration (platform/mapi/README.md): mail goes to an SMTP server on 127.0.0.1
# (TIDORA_MAPI_SMTP_PORT, 25); kept when it exists, so that it can be edited.
if [ ! -e "$demo/client/MAPI32.ini" ]; then
  printf '[Mapi]\r\nProfile=Tidora\r\nSmtpServer=127.0.0.1\r\nSmtpPort=%s\r\nSender=tidora@localhost\r\n[AddressBook]\r\nAdministrator=admin@localhost\r\n' \
    "${TIDORA_MAPI_SMTP_PORT:-25}" > "$demo/client/MAPI32.ini"
fi
echo "Starting the client on display $DISPLAY: log in as admin. Closing it stops the servers."
(cd "$demo/client" && wine ./Tidora.exe </dev/null >/dev/null 2>&1) || true
