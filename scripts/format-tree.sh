#!/usr/bin/env bash
# Formats the tree's C and C++ sources with the root .clang-format (clang-format 14 or later,
# Debian package clang-format).
#   scripts/format-tree.sh           formats every file in place
#   scripts/format-tree.sh --check   changes nothing; lists the files it would change and counts
#                                    their changed lines; exit 1 when there are any
# The files are the ones git tracks (so build folders never count), without testdata/ (its
# sources are inputs of tests, kept byte for byte) and without resource scripts (.rc: windres
# reads them, clang-format does not know them). Include order is kept (SortIncludes false).
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
case "${1:-}" in
  --check) check=1 ;;
  "") ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac
command -v clang-format >/dev/null || { echo "clang-format is missing (apt-get install clang-format)" >&2; exit 2; }

list=$(mktemp)
trap 'rm -f "$list"' EXIT
git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.cxx' '*.h' '*.hh' '*.hpp' '*.inl' \
  | grep -zv -E '^(build|testdata|third[-_]party)/' > "$list" || true

if [ "$check" = 0 ]; then
  xargs -0 -r -n 50 -P 4 clang-format -i --style=file < "$list"
  exit 0
fi

files=0
lines=0
while IFS= read -r -d '' f; do
  n=$(clang-format --style=file "$f" | diff "$f" - | grep -c '^<' || true)
  if [ "$n" -gt 0 ]; then
    echo "$n $f"
    files=$((files + 1))
    lines=$((lines + n))
  fi
done < "$list"
echo "would change $lines lines in $files files"
[ "$files" = 0 ]
