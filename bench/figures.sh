# Sourced by the wrk benchmarks: min / median / max of the numbers on standard input, and of
# the ratios of two files' numbers taken line by line (round by round).
spread() { sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
  printf "%10.0f %10.0f %10.0f", v[1], m, v[NR] }'; }
ratios() { paste -d' ' "$1" "$2" | awk '{ if ($2 > 0) printf "%.3f\n", $1 / $2 }' | sort -g |
  awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
  printf "%10.2f %10.2f %10.2f", v[1], m, v[NR] }'; }
