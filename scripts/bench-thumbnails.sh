#!/usr/bin/env bash
# The thumbnail cache's benchmark (editor/bench/ThumbnailBench.cpp): builds the release benchmark, runs it on
# one core and prints
#   thumbnail ratio: X
# the median time of asking a warm cache for the thumbnail of every file of a 2,000-texture folder, over the
# median time of a plain loop that stats the same files; then both medians.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/bench-lib.sh
build_release_targets editor_bench

one_core build/release/editor/editor_bench --benchmark_filter='BM_ThumbnailWarmFolder' --benchmark_format=csv 2>/dev/null |
  awk -F, '
    /^name,/ { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; next }
    col["ratio"] && $1 ~ /BM_ThumbnailWarmFolder/ { cache = $col["cache_us"]; stat = $col["stat_us"]; ratio = $col["ratio"] }
    END {
      printf "thumbnail ratio: %.2f\n", ratio
      printf "warm thumbnails of 2000 textures: %.0f us; stating the same files: %.0f us\n", cache, stat
    }'
