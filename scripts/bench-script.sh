#!/usr/bin/env bash
# The script machine's speed against Lua 5.4 on the same small programs (engine/script/bench/), compiled from
# script source by the project's compiler: builds the release benchmark, runs each program a few times in
# both, a run of one after a run of the other, and prints one line per program,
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

# The best CPU time of one run of a benchmark, in seconds.
vm_once() {
  "${pin[@]}" build/release/engine/script/engine_script_bench --benchmark_format=csv --benchmark_filter="^$1\$" \
    2>/dev/null | awk -F, -v name="\"$1\"" '
    $1 == name {
      t = $4; u = $5; gsub(/"/, "", u)
      printf "%.9f\n", (u == "ms") ? t / 1e3 : (u == "us") ? t / 1e6 : (u == "ns") ? t / 1e9 : t
    }'
}

# The time Lua reports for one run of its program and argument, in seconds.
lua_once() { "${pin[@]}" lua5.4 "engine/script/bench/$1.lua" "$2" | awk '{print $1}'; }

min() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b < a) print b; else print a }'; }

# The machine's and Lua's runs alternate, so that a change in the machine's load falls on both alike; the best
# of each is compared.
report() { # name, benchmark, lua program, argument
  local vm="" lua=""
  for _ in $(seq $runs); do
    vm=$(min "$vm" "$(vm_once "$2")")
    lua=$(min "$lua" "$(lua_once "$3" "$4")")
  done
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

