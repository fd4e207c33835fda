#!/usr/bin/env bash
# The culling benchmark (engine/render/bench/CullingBench.cpp): builds the release benchmark, runs it on one
# core and prints
#   culling ratio: X
# the median time of one frame's collection of 100,000 root renderables (half in view; each command
# allocated, culled by distance and frustum, and given back when rejected; the frame reclaimed) over the
# median time of a plain loop making the same distance and box-in-frustum tests over arrays of the same
# boxes; then both medians. The target is a ratio of at most 3.
# Then the light-map benchmark (engine/render/bench/LightMapBench.cpp):
#   lightmap ratio: X
# the median time of one bake of the test box's 256 x 256 light map under four point lights and a
# directional light (shadows on, no super-sampling, no occlusion mask) over the median time of a plain loop
# lighting precomputed texel positions and normals with the same lights and 2 x 2 shadow lookups; then both
# medians and the bake's texels per second. The target is a ratio of at most 3.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/bench-lib.sh
build_release_targets engine_render_bench

one_core build/release/engine/render/engine_render_bench --benchmark_filter='BM_Culling' --benchmark_format=csv 2>/dev/null |
  awk -F, '
    /^name,/ { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; next }
    col["ratio"] && $1 ~ /BM_Culling/ { collect = $col["collect_ms"]; loop = $col["loop_ms"]; ratio = $col["ratio"]; kept = $col["kept"] }
    END {
      printf "culling ratio: %.2f\n", ratio
      printf "one frame of 100000 renderables (%d kept): collection %.1f ms; the same tests in a plain loop: %.1f ms\n", kept, collect, loop
    }'

one_core build/release/engine/render/engine_render_bench --benchmark_filter='BM_LightMap' --benchmark_format=csv 2>/dev/null |
  awk -F, '
    /^name,/ { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; next }
    col["ratio"] && $1 ~ /BM_LightMap/ { bake = $col["bake_ms"]; loop = $col["loop_ms"]; ratio = $col["ratio"]; speed = $col["texels_per_s"] }
    END {
      printf "lightmap ratio: %.2f\n", ratio
      printf "a 256 x 256 light map under five lights: bake %.1f ms (%.0f texels/s); the same lighting in a plain loop: %.1f ms\n", bake, speed, loop
    }'
