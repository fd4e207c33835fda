#!/usr/bin/env bash
# The network benchmarks (engine/network/bench/): builds the release benchmark, runs it on one core and prints
#   messages encode+decode/memcpy ratio: X
# the byte rate of encoding disconnect and remote-call messages (argument stacks of 0 to 256 bytes) into
# packets and decoding them again, over the byte rate of memcpy copying the same wire bytes once in the same
# run; then both rates; and
#   rcon clients ratio: Y
# the remote console's file server with many clients against one client in the same run: the larger of the
# printing cost per console line with 64 clients connected, and with 300 clients connecting, over that with
# a single client; then the times behind it, with those of the server steps.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/bench-lib.sh
build_release_targets engine_network_bench

one_core build/release/engine/network/engine_network_bench --benchmark_filter='BM_MessagesVersusMemcpy' \
  --benchmark_format=csv 2>/dev/null |
  awk -F, '
    /^name,/ { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; next }
    col["ratio"] && $1 ~ /BM_MessagesVersusMemcpy/ { ratio = $col["ratio"]; msg = $col["messages_MBps"]; cpy = $col["memcpy_MBps"] }
    END {
      printf "messages encode+decode/memcpy ratio: %.3f\n", ratio
      printf "messages encoded and decoded: %.0f MB/s; memcpy of the same bytes: %.0f MB/s\n", msg, cpy
    }'

one_core build/release/engine/network/engine_network_bench --benchmark_filter='BM_RConClients' \
  --benchmark_format=csv 2>/dev/null |
  awk -F, '
    /^name,/ { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; next }
    col["ratio"] && $1 ~ /BM_RConClients/ {
      for (h in col) v[h] = $col[h]
    }
    END {
      printf "rcon clients ratio: %.2f\n", v["ratio"]
      printf "printing 1000 lines: %.2f us per line with 1 client, %.2f us with 64 (ratio %.2f); server steps %.1f ms and %.1f ms\n", \
        v["us_per_line_1"], v["us_per_line_64"], v["print_ratio"], v["steps_ms_1"], v["steps_ms_64"]
      printf "printing 1000 lines while clients connect: %.2f us per line with 1, %.2f us with 300 (ratio %.2f); server steps %.1f ms and %.1f ms\n", \
        v["us_per_line_1_connecting"], v["us_per_line_300_connecting"], v["connecting_ratio"], v["steps_ms_1_connecting"], v["steps_ms_300_connecting"]
    }'
