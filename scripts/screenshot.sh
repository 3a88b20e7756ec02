#!/usr/bin/env bash
# Saves a PNG of the whole X screen (the Xvfb display the tests run on).
#   scripts/screenshot.sh <file.png>   (DISPLAY must name the screen)
set -euo pipefail
out=${1:?usage: screenshot.sh <file.png>}
: "${DISPLAY:?DISPLAY is not set}"
import -window root "$out"
echo "$out"
