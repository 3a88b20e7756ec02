#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the Windows harness need.
# Idempotent and quiet; runs as root without a terminal. Packages already present are skipped.
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev libical-dev
  zlib1g-dev libssl-dev libsqlite3-dev
  clang libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
  wine wine64 xvfb xauth fonts-wine imagemagick netcat-openbsd ghostscript
  python3 python3-dateutil python3-icalendar python3-dbfread
  python3-aiosmtpd dovecot-pop3d
  chromium chromium-driver python3-selenium
  curl dpkg-dev perl
)

# `deps.sh bench` adds what only the benchmarks use as a reference.
if [ "${1:-}" = bench ]; then
  packages+=(wrk nginx-light libgmime-3.0-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "deps: installing ${missing[*]}"
# Packages that carry a service (nginx) must not start it: without a policy of the machine's
# own, one that forbids starting services is put in place for the install.
policy=/usr/sbin/policy-rc.d
own_policy=0
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
  $sudo chmod +x "$policy"
  own_policy=1
fi
status=0
$sudo apt-get update -qq </dev/null >/dev/null && \
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null >/dev/null || status=$?
if [ "$own_policy" = 1 ]; then $sudo rm -f "$policy"; fi
exit "$status"
