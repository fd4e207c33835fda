#!/usr/bin/env bash
# The macro language's benchmarks (engine/macro/bench/): builds the release benchmark, runs the two scaling
# runs on one core and prints
#   macro parse scaling: X
#   macro run scaling: Y
# X is the time per line of loading a 100,000-line program over that of a 1,000-line one; Y the time per
# statement of running a block of 100,000 statements over that of a block of 1,000. Both stay near 1 when the
# work is linear; then the times per line and per statement.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/bench-lib.sh
build_release_targets engine_macro_bench

# One run per benchmark: the CSV report carries the counters of its first benchmark only.
for bench in ParseScaling RunScaling; do
  one_core build/release/engine/macro/engine_macro_bench --benchmark_filter="$bench" --benchmark_format=csv 2>/dev/null
done |
  awk -F, '
    /^name,/ { delete col; for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; next }
    /^macro / { print; next }
    $1 ~ /ParseScaling/ { p1 = $col["us_per_line_1k"]; p100 = $col["us_per_line_100k"] }
    $1 ~ /RunScaling/ { r1 = $col["us_per_statement_1k"]; r100 = $col["us_per_statement_100k"] }
    END {
      printf "loading: %.2f us per line at 1000 lines, %.2f us at 100000\n", p1, p100
      printf "running: %.2f us per statement at 1000 statements, %.2f us at 100000\n", r1, r100
    }'
