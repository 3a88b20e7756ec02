#!/usr/bin/env bash
# Runs every libFuzzer target of build/fuzz for the given number of seconds, on a scratch copy
# of its corpus. Crashes land in build/fuzz/crashes/<target>/; keep each one as a regression
# case in testdata/fuzz/<target>/ once it is mended.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
for exe in build/fuzz/fuzz/*_fuzzer; do
  [ -x "$exe" ] || continue
  name=$(basename "$exe")
  scratch=build/fuzz/corpus/$name
  crashes=build/fuzz/crashes/$name
  mkdir -p "$scratch" "$crashes"
  [ -d "fuzz/corpus/$name" ] && cp -n fuzz/corpus/"$name"/* "$scratch"/ 2>/dev/null || true
  [ -d "testdata/fuzz/$name" ] && cp -n testdata/fuzz/"$name"/* "$scratch"/ 2>/dev/null || true
  echo "== $name for ${seconds}s"
  "$exe" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$crashes/" "$scratch" 2>&1 \
    | grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|==|SUMMARY|Done)' || true
done
