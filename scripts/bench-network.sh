#!/usr/bin/env bash
# The network messages' benchmark (engine/network/bench/MessageBench.cpp): builds the release benchmark, runs
# it on one core and prints
#   messages encode+decode/memcpy ratio: X
# the byte rate of encoding disconnect and remote-call messages (argument stacks of 0 to 256 bytes) into
# packets and decoding them again, over the byte rate of memcpy copying the same wire bytes once in the same
# run; then both rates.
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
