#!/usr/bin/env bash
# Screenshots of the client's dialogs and sheets on demo data: runs the Windows build's
# dialog_gallery under Wine for each name given (all of them without names; dialog_gallery
# /list names them) and saves the screen (scripts/screenshot.sh) while the dialog shows.
#   scripts/dialog-gallery.sh [NAME ...]
# The PNGs go to TIDORA_GALLERY_OUT (default build/windows/gallery), one <NAME>.png each. Runs
# on its own Xvfb when DISPLAY is empty. Exit code 1 when any dialog did not show.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TIDORA_GALLERY_BUILD:-build/windows}
out=${TIDORA_GALLERY_OUT:-$build/gallery}
gallery="$build/client/dialogs/tests/dialog_gallery.exe"
if [ ! -e "$gallery" ]; then
  echo "$gallery is missing: build the target dialog_gallery of the Windows tree first." >&2
  exit 1
fi
source scripts/wine-env.sh "$build"
trap wine_shutdown EXIT
wine_display
wine_prepare
mkdir -p "$out"
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  mapfile -t names < <(wine "$gallery" /list </dev/null 2>/dev/null | tr -d '\r' | awk '{print $1}')
fi
failed=0
for name in "${names[@]}"; do
  log=$(mktemp)
  wine "$gallery" "$name" /hold 8 </dev/null >"$log" 2>&1 &
  pid=$!
  shown=0
  for _ in $(seq 300); do
    if grep -q "^shown $name" "$log" 2>/dev/null; then shown=1; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ "$shown" = 1 ]; then
    sleep 1.5   # painted
    scripts/screenshot.sh "$out/$name.png" >/dev/null
    echo "$name: $out/$name.png"
  else
    echo "$name: did not show ($(tr -d '\r' <"$log" | tail -1))" >&2
    failed=1
  fi
  wait "$pid" || failed=1
  rm -f "$log"
done
exit $failed
