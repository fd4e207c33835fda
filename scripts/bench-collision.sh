#!/usr/bin/env bash
# The ray benchmark of the collision grid (engine/physics/bench/RayBench.cpp): builds the release benchmark,
# runs it on one core and prints
#   ray grid/scan speed ratio: X
# the time of a plain loop over every hull's ray test over the time of cldCheckRay's grid walk, for the same
# seeded rays through 100,000 hulls (the hits must match); then both times.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/bench-lib.sh
build_release_targets engine_physics_bench

one_core build/release/engine/physics/engine_physics_bench --benchmark_filter='BM_RayGrid' --benchmark_format=csv 2>/dev/null |
  awk -F, '
    /^name,/ { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; next }
    col["ratio"] && $1 ~ /BM_RayGrid/ { grid = $col["grid_ms"]; scan = $col["scan_ms"]; ratio = $col["ratio"] }
    END {
      printf "ray grid/scan speed ratio: %.1f\n", ratio
      printf "500 rays through 100000 hulls: grid %.2f ms; every hull tested in a plain loop: %.1f ms\n", grid, scan
    }'
