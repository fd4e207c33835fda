#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan, and runs every test.
# Extra arguments go to ctest (for example: scripts/test.sh -L io).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# As many jobs as the cores this process may use (taskset narrows them), unless CMAKE_BUILD_PARALLEL_LEVEL says.
jobs=$(nproc)
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$jobs}
cmake --preset ci >/dev/null
started=$SECONDS
if ! cmake --build build/ci > build/ci/build.log 2>&1; then
  grep -E 'error|Error' -A5 build/ci/build.log | head -n 200
  echo "The build failed; the whole log is build/ci/build.log"
  exit 1
fi
echo "Built in $((SECONDS - started)) s with $CMAKE_BUILD_PARALLEL_LEVEL jobs; the log is build/ci/build.log"
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/ci --output-on-failure -j "$jobs" "$@"
