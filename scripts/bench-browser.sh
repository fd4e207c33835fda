#!/usr/bin/env bash
# The resource browser's benchmark (editor/bench/BrowserListBench.cpp): builds the release benchmark, runs it
# on one core and prints
#   browser listing ratio: X
# the median time of one listing of a folder of 50,000 files (a third passing the masks, thumbnails off,
# sorted by name) over the median time of a plain directory walk with the same size, time and wildcard work
# and a case-insensitive sort; then both medians and the file layer's read of the folder alone.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/bench-lib.sh
build_release_targets editor_bench

one_core build/release/editor/editor_bench --benchmark_filter='BM_BrowserListing' --benchmark_format=csv 2>/dev/null |
  awk -F, '
    /^name,/ { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; next }
    col["ratio"] && $1 ~ /BM_BrowserListing/ { list = $col["list_ms"]; loop = $col["loop_ms"]; ratio = $col["ratio"]; read = $col["read_ms"] }
    END {
      printf "browser listing ratio: %.2f\n", ratio
      printf "browser listing of 50000 files: %.0f ms; the same directory walk, tests and sort in a plain loop: %.0f ms\n", list, loop
      printf "the file layer'"'"'s read of the folder alone: %.0f ms\n", read
    }'
