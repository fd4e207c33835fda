#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan, and runs every test.
# Extra arguments go to ctest (for example: scripts/test.sh -L io).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset ci >/dev/null
if ! cmake --build build/ci > build/ci/build.log 2>&1; then
  grep -E 'error|Error' -A5 build/ci/build.log | head -n 200
  echo "The build failed; the whole log is build/ci/build.log"
  exit 1
fi
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/ci --output-on-failure -j "$(nproc)" "$@"
