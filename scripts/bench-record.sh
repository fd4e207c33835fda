#!/usr/bin/env bash
# The installation record of a payload of 100,000 files written as a metadata file into memory and read back
# (installer/bench/RecordBench.cpp): builds the release benchmark and prints
#   write record: X ms (Y us per action)    what the journal and the record action pay for each write
#   read record: X ms (Y us per action)     what the uninstaller pays to load the record
# Run it under taskset to choose the processors: `taskset -c 0,1 scripts/bench-record.sh`.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/bench-lib.sh
build_release_targets installer_record_bench
csv=$(build/release/installer/installer_record_bench --benchmark_format=csv 2>/dev/null)

# The time of a benchmark in milliseconds and its time per action in microseconds; a benchmark that stopped
# with an error (the record did not read back) is told as such, with its reason, not as a time of 0.
print_line() {
  printf '%s\n' "$csv" | awk -F, -v name="$1" -v label="$2" '
    NR == 1 { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i } next }
    { n = $1; gsub(/"/, "", n); sub(/\/iterations:[0-9]+\/real_time$/, "", n) }
    n == name && $(col["error_occurred"]) == "true" {
      r = $(col["error_message"]); gsub(/"/, "", r)
      printf "%s: not measured (%s)\n", label, r
      next
    }
    n == name {
      t = $3; u = $5; gsub(/"/, "", u)
      ms = (u == "ms") ? t : (u == "us") ? t / 1e3 : (u == "ns") ? t / 1e6 : t * 1e3
      printf "%s: %.1f ms (%.3f us per action)\n", label, ms, $(col["per_action"]) * 1e6
    }'
}

print_line BM_WriteRecord "write record"
print_line BM_ReadRecord "read record"
