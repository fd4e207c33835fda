#!/usr/bin/env bash
# Builds the sweep of one-field changes of compiled script modules with AddressSanitizer and UBSan at -O1
# (build/sweep: the machine and its check run about half again as fast as in the -O0 build of CI) and runs it
# over the whole table: every script source of the tests and corpora compiled, each field of each
# module changed to each value of the table, each change the check accepts run under the instruction budget.
# Every fault is printed with its module, field, values and the sanitizer's lines; the last line gives the
# counts and the time. scripts/sweep-script.sh [sweep options...], for example --keep build/ci/sweep-findings
# to write each faulting module file there, --stride 601 for the sample that CTest runs, or --range 0:150000 and
# --range 150000: for the whole table in two parts (on two machines, say).
# One process per core this process may use, unless SWEEP_JOBS says; the build uses as many jobs unless
# CMAKE_BUILD_PARALLEL_LEVEL says.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=${SWEEP_JOBS:-$(nproc)}
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --preset sweep >/dev/null
cmake --build build/sweep --target telmora_script_sweep
# Short allocation stacks and a smaller quarantine make each change about a quarter faster; a fault is still
# found, and the module that --keep writes replays it with the full reports (scripts/test.sh -L fuzz).
export ASAN_OPTIONS=detect_leaks=1:malloc_context_size=2:quarantine_size_mb=16
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
exec build/sweep/fuzz/telmora_script_sweep --jobs "$jobs" "$@" fuzz/corpus/script_source fuzz/replay/script_source \
  engine/script/tests
