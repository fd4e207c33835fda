#!/usr/bin/env bash
# The install actions against Debian's unzip on the same payload, the sample game's at 200 MiB, packed into a
# self-contained installer by the real packer (installer/bench/InstallBench.cpp, tools/InstallerPacker):
# builds the release benchmark with the packer and the program, runs the installation and the extraction
# a few times each into fresh folders and prints the best times and, as its last line,
#   install/unzip time ratio: X
# where X is the installation's best wall-clock time divided by unzip's (1.0 or less: no slower than unzip).
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v unzip >/dev/null; then
  apt-get install -y unzip >/dev/null 2>&1 || { apt-get update >/dev/null && apt-get install -y unzip >/dev/null; }
fi
cmake --preset release >/dev/null
cmake --build build/release --target installer_bench >/dev/null

csv=$(build/release/installer/installer_bench --benchmark_format=csv 2>/dev/null)

# The wall-clock time of a benchmark in seconds.
seconds() {
  printf '%s\n' "$csv" | awk -F, -v name="\"$1/iterations:3/real_time\"" '
    $1 == name {
      t = $3; u = $5; gsub(/"/, "", u)
      s = (u == "ms") ? t / 1e3 : (u == "us") ? t / 1e6 : (u == "ns") ? t / 1e9 : t
      printf "%.6f\n", s
    }'
}

install=$(seconds BM_Install)
copies=$(seconds BM_InstallCopiesOnly)
unzip=$(seconds BM_Unzip)
echo "install (log, uninstaller, record): ${install} s"
echo "install (payload copies only): ${copies} s"
echo "unzip -o: ${unzip} s"
awk -v a="$install" -v b="$unzip" 'BEGIN { printf "install/unzip time ratio: %.3f\n", a / b }'
