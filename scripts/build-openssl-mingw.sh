#!/usr/bin/env bash
# Builds a static OpenSSL for the Windows (mingw-w64) build from Debian's source package, once
# per build folder: build/<tree>/deps/openssl-mingw. Skipped when that folder is complete.
#
#   scripts/build-openssl-mingw.sh [build-dir]       (default build/windows)
#
# The system's apt lists stay untouched: the source package is fetched through a private
# sources list and a private list folder inside the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/windows}
mkdir -p "$build"
build=$(cd "$build" && pwd)
deps=$build/deps
prefix=$deps/openssl-mingw
stamp=$prefix/.tidora-complete

if [ -f "$stamp" ]; then
  exit 0
fi

for tool in x86_64-w64-mingw32-gcc-posix make perl apt-get dpkg-source; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "build-openssl-mingw: $tool is missing (run scripts/deps.sh)" >&2
    exit 1
  fi
done

work=$deps/openssl-src
rm -rf "$work" "$prefix"
mkdir -p "$work/lists/partial" "$work/archives/partial"

# deb-src lines of the release this machine runs (bookworm) and of its security updates.
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
cat >"$work/sources.list" <<EOF
deb-src http://deb.debian.org/debian $codename main
deb-src http://deb.debian.org/debian-security $codename-security main
EOF

apt_opts=(
  -o "Dir::Etc::SourceList=$work/sources.list"
  -o "Dir::Etc::SourceParts=/dev/null"
  -o "Dir::State::Lists=$work/lists"
  -o "Dir::Cache::Archives=$work/archives"
  -o "APT::Sandbox::User=root"
)
echo "build-openssl-mingw: fetching Debian's openssl source package"
apt-get "${apt_opts[@]}" -qq update </dev/null >/dev/null
# The newest version first; when a mirror lacks one version's files, the next older one.
fetched=0
for version in $(apt-cache "${apt_opts[@]}" showsrc openssl 2>/dev/null | sed -n 's/^Version: //p' | sort -rV | uniq); do
  if (cd "$work" && apt-get "${apt_opts[@]}" -qq source "openssl=$version" </dev/null >/dev/null 2>&1); then
    fetched=1
    break
  fi
  echo "build-openssl-mingw: openssl $version could not be fetched, trying an older one"
done
if [ "$fetched" -ne 1 ]; then
  echo "build-openssl-mingw: no version of Debian's openssl source package could be fetched" >&2
  exit 1
fi

src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'openssl-*' | head -n 1)
if [ -z "$src" ]; then
  echo "build-openssl-mingw: the source package did not unpack" >&2
  exit 1
fi

jobs=$(nproc 2>/dev/null || echo 2)
echo "build-openssl-mingw: building $(basename "$src") for mingw64 into $prefix (about 2-4 minutes)"
(
  cd "$src"
  ./Configure mingw64 --cross-compile-prefix=x86_64-w64-mingw32- CC=gcc-posix \
    no-shared no-tests no-module --prefix="$prefix" --libdir=lib >"$work/configure.log" 2>&1
  make -j "$jobs" build_libs >"$work/build.log" 2>&1
  make install_dev >"$work/install.log" 2>&1
) || {
  echo "build-openssl-mingw: the build failed; see $work/*.log" >&2
  exit 1
}

if [ ! -f "$prefix/lib/libssl.a" ] || [ ! -f "$prefix/lib/libcrypto.a" ]; then
  echo "build-openssl-mingw: libssl.a or libcrypto.a is missing after the build" >&2
  exit 1
fi
touch "$stamp"
rm -rf "$work"
echo "build-openssl-mingw: done"
