#!/usr/bin/env bash
# Builds one fuzz target with clang and libFuzzer and runs it for a number of seconds, starting from its
# checked-in corpus: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
# New inputs go to build/fuzz/corpus/TARGET/; a fault leaves its input in build/fuzz/findings/TARGET/ (add it to
# fuzz/corpus/TARGET/ once the fault is mended, so that the test build keeps trying it).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  echo "Usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]" >&2
  echo "Targets: $(ls fuzz/corpus | tr '\n' ' ')" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2
[ -d "fuzz/corpus/$target" ] || { echo "No fuzz target '$target'." >&2; exit 2; }

# clang, its libFuzzer and sanitizer runtimes come from Debian packages, installed when missing.
scripts/install-deps.sh
packages=(clang libclang-rt-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] && ! echo 'int main(){}' | clang++ -x c++ -fsanitize=fuzzer -o /dev/null - 2>/dev/null; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

# The whole tree is instrumented, so the build is long: line tables are all the debug information a report needs,
# and -O1 keeps the search fast. FUZZ_JOBS limits the compilers run at once (default: ninja's choice); the
# compiler cache is used where it is installed.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DTELMORA_FUZZ=ON -DTELMORA_TESTS=OFF \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" "${launcher[@]}" >/dev/null
cmake --build build/fuzz --target "fuzz_$target" ${FUZZ_JOBS:+-j "$FUZZ_JOBS"}

mkdir -p "build/fuzz/corpus/$target" "build/fuzz/findings/$target"
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
exec "build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="build/fuzz/findings/$target/" -print_final_stats=1 "$@" \
  "build/fuzz/corpus/$target" "fuzz/corpus/$target"
