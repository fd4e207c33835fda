#!/usr/bin/env bash
# The sound mix benchmark (engine/sound/bench/MixBench.cpp): builds the release benchmark, runs it on one core
# with SDL's dummy audio driver and prints
#   mix64 real-time factor: X
#   mix64/plain-loop ratio: X
# the seconds of sound that the SDL module mixes (64 static and streamed voices, mono and stereo, varied gains,
# 44.1 kHz stereo) per second of its mix calls, and the plain loop's time adding the same samples with fixed
# gains in the same run over the module's (above 1: the module is faster).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/bench-lib.sh
build_release_targets engine_sound_bench

SDL_AUDIODRIVER=dummy one_core build/release/engine/sound/engine_sound_bench \
  --benchmark_filter='BM_Mix64VersusPlainLoop' --benchmark_format=csv 2>/dev/null |
  awk -F, '
    /^name,/ { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; next }
    col["ratio"] && $1 ~ /BM_Mix64VersusPlainLoop/ { ratio = $col["ratio"]; rtf = $col["realtime_factor"]; plain = $col["plain_realtime_factor"]; level = $col["level_ratio"] }
    END {
      printf "mix64 real-time factor: %.1f\n", rtf
      printf "mix64/plain-loop ratio: %.3f\n", ratio
      printf "plain loop real-time factor: %.1f\n", plain
      printf "mix64/plain-loop loudness: %.3f\n", level
    }'
