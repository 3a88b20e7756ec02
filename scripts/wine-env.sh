# Sourced by the test and run scripts: a Wine prefix inside the build folder, ready for
# console and windowed programs, and an X display (Xvfb when none is set).
#
#   source scripts/wine-env.sh <build-dir>
#   wine_prepare            # prefix, fonts, virtual desktop, warm wineserver
#   wine_display            # Xvfb when DISPLAY is empty
#   wine_shutdown           # wineserver -k, stop our Xvfb
#
# Wine never inherits our stdout: a program that waits on the wineserver keeps a pipe open
# and would hang ctest, so every helper here sends Wine's own output to /dev/null.

TIDORA_WINE_BUILD=${1:-${TIDORA_WINE_BUILD:-build/windows}}
# TIDORA_WINEPREFIX: a prefix of its own (a test that must not share the tests' wineserver).
export WINEPREFIX="${TIDORA_WINEPREFIX:-$(cd "$TIDORA_WINE_BUILD" && pwd)/wineprefix}"
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all,err+module}
# mapi32=n: Simple MAPI is our MAPI32.DLL (platform/mapi) beside the program, never Wine's own;
# a program without ours beside it has no Simple MAPI.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;mapi32=n"
TIDORA_XVFB_PID=""

wine_prepare() {
  if [ ! -f "$WINEPREFIX/.tidora-ready" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot --init </dev/null >/dev/null 2>&1
    wineserver -w
    local fonts="$WINEPREFIX/drive_c/windows/Fonts"
    mkdir -p "$fonts"
    cp -f /usr/share/wine/fonts/* "$fonts/" 2>/dev/null || true
    # A virtual desktop gives every window a frame and lets windows close at once.
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f </dev/null >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f </dev/null >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.tidora-ready"
  fi
  if [ ! -f "$WINEPREFIX/.tidora-crash-exits" ]; then
    # A crashing program ends at once with a failing exit code: winedbg, the default
    # debugger, waits for ever without a terminal and would hold a test until its timeout.
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger \
      /d 'cmd.exe /c exit %ld %ld' /f </dev/null >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.tidora-crash-exits"
  fi
  # A warm wineserver and a booted prefix; without them the first test hangs ctest.
  wineserver -p </dev/null >/dev/null 2>&1
  wine wineboot </dev/null >/dev/null 2>&1
}

wine_display() {
  if [ -z "${DISPLAY:-}" ]; then
    local n=99
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    TIDORA_XVFB_PID=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  fi
}

wine_shutdown() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  if [ -n "$TIDORA_XVFB_PID" ]; then
    kill "$TIDORA_XVFB_PID" 2>/dev/null || true
    wait "$TIDORA_XVFB_PID" 2>/dev/null || true
    TIDORA_XVFB_PID=""
  fi
}
