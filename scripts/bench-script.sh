#!/usr/bin/env bash
# The script machine's speed against Lua 5.4 on the same small programs (engine/script/bench/), compiled from
# script source by the project's compiler: builds the release benchmark, runs each program a few times in
# both and prints one line per program,
#   NAME vm/lua speed ratio: X
# where X is Lua's time divided by the machine's (the best of the runs of each), so 1.0 is Lua's speed.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v lua5.4 >/dev/null; then
  apt-get install -y lua5.4 >/dev/null 2>&1 || { apt-get update >/dev/null && apt-get install -y lua5.4 >/dev/null; }
fi
cmake --preset release >/dev/null
cmake --build build/release --target engine_script_bench >/dev/null

runs=5
# Both run on the same core (BENCH_CPU, the last one by default), so that the ratio does not depend on where
# the scheduler puts each.
pin=()
if command -v taskset >/dev/null; then pin=(taskset -c "${BENCH_CPU:-$(($(nproc) - 1))}"); fi
csv=$("${pin[@]}" build/release/engine/script/engine_script_bench --benchmark_format=csv --benchmark_repetitions=$runs \
  --benchmark_report_aggregates_only=false 2>/dev/null)

# The best CPU time of a benchmark's repetitions, in seconds.
vm_seconds() {
  printf '%s\n' "$csv" | awk -F, -v name="\"$1\"" '
    $1 == name {
      t = $4; u = $5; gsub(/"/, "", u)
      s = (u == "ms") ? t / 1e3 : (u == "us") ? t / 1e6 : (u == "ns") ? t / 1e9 : t
      if (best == "" || s < best) best = s
    }
    END { if (best == "") exit 1; printf "%.9f\n", best }'
}

# The best time Lua reports for its program and argument, in seconds.
lua_seconds() {
  local best=""
  for _ in $(seq $runs); do
    local t
    t=$("${pin[@]}" lua5.4 "engine/script/bench/$1.lua" "$2" | awk '{print $1}')
    best=$(awk -v a="$best" -v b="$t" 'BEGIN { if (a == "" || b < a) print b; else print a }')
  done
  echo "$best"
}

report() { # name, benchmark, lua program, argument
  local vm lua
  vm=$(vm_seconds "$2")
  lua=$(lua_seconds "$3" "$4")
  awk -v n="$1" -v vm="$vm" -v lua="$lua" 'BEGIN { printf "%s vm/lua speed ratio: %.2f\n", n, lua / vm }'
}

report fibonacci Fibonacci fib 27
report loop NumericLoop loop 10000000
report array-sum ArraySum array 2000
report string-building StringBuilding string 10000
report sieve Sieve sieve 2000000
report string-sort StringSort sort 50
report segmented-sieve SegmentedSieve segsieve 2000000
report takeuchi Takeuchi tak 24

