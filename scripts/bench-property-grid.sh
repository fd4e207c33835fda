#!/usr/bin/env bash
# The property grid's benchmark (editor/bench/MetaTreeBench.cpp): builds the release benchmark, runs it on one
# core and prints
#   meta tree idle ratio: X
# the median time of the meta tree's idle check over 10,002 open rows with nothing changed, over the median
# time of a plain loop that resolves the same paths and counts their children; then both medians.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/bench-lib.sh
build_release_targets editor_bench

one_core build/release/editor/editor_bench --benchmark_filter='BM_MetaTreeIdleCheck' --benchmark_format=csv 2>/dev/null |
  awk -F, '
    /^name,/ { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; next }
    col["ratio"] && $1 ~ /BM_MetaTreeIdleCheck/ { idle = $col["idle_us"]; loop = $col["loop_us"]; ratio = $col["ratio"] }
    END {
      printf "meta tree idle ratio: %.2f\n", ratio
      printf "meta tree idle check of 10002 open rows: %.0f us; resolving and counting the same paths: %.0f us\n", idle, loop
    }'
