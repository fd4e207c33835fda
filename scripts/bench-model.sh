#!/usr/bin/env bash
# The generic 2D grid's benchmark (engine/model/bench/GridBench.cpp): builds the release benchmark, runs it on
# one core and prints
#   grid ratio: X
# the median time of a plain loop testing 100,000 boxes against each of 10,000 queries over the median time
# of the grid's queries with the callers' box test on what they return (same boxes, same results); then both
# medians.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/bench-lib.sh
build_release_targets engine_model_bench

one_core build/release/engine/model/engine_model_bench --benchmark_filter='BM_GridQuery' --benchmark_format=csv 2>/dev/null |
  awk -F, '
    /^name,/ { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; next }
    col["ratio"] && $1 ~ /BM_GridQuery/ { grid = $col["grid_ms"]; scan = $col["scan_ms"]; ratio = $col["ratio"] }
    END {
      printf "grid ratio: %.1f\n", ratio
      printf "10000 queries of 32 x 32 units over 100000 boxes: grid %.1f ms; the same box tests in a plain loop: %.1f ms\n", grid, scan
    }'

# The animation evaluation's benchmark (engine/model/bench/AnimationBench.cpp):
#   animation ratio: X
# the median time of evaluating 1,000 two-list queues for a 50-bone query of positions and rotations over the
# median time of a plain loop doing the same key searches, interpolations and blends (same results); then
# both medians.
one_core build/release/engine/model/engine_model_bench --benchmark_filter='BM_AnimationEvaluation' --benchmark_format=csv 2>/dev/null |
  awk -F, '
    /^name,/ { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; next }
    col["ratio"] && $1 ~ /BM_AnimationEvaluation/ { evalms = $col["eval_ms"]; loopms = $col["loop_ms"]; ratio = $col["ratio"] }
    END {
      printf "animation ratio: %.2f\n", ratio
      printf "1000 queues of two lists, 50 bones: evaluation %.2f ms; the same work in a plain loop: %.2f ms\n", evalms, loopms
    }'
