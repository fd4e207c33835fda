#!/usr/bin/env bash
# The command list's benchmark (editor/bench/CommandListBench.cpp): builds the release benchmark, runs it on
# one core and prints
#   command search ratio: X
# the median time of one keystroke's text search over 20,000 registered commands (1 percent matching), with
# the result rows it adds, over the median time of a plain loop making the same case-insensitive substring
# tests on the same names; then both medians.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/bench-lib.sh
build_release_targets editor_bench

one_core build/release/editor/editor_bench --benchmark_filter='BM_CommandListSearch' --benchmark_format=csv 2>/dev/null |
  awk -F, '
    /^name,/ { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; next }
    col["ratio"] && $1 ~ /BM_CommandListSearch/ { search = $col["search_us"]; loop = $col["loop_us"]; ratio = $col["ratio"] }
    END {
      printf "command search ratio: %.2f\n", ratio
      printf "command search over 20000 commands: %.0f us; the same substring tests in a plain loop: %.0f us\n", search, loop
    }'
