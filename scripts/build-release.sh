#!/usr/bin/env bash
# Builds the shipped program and the benchmarks with -O2.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build build/release
