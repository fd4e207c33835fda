#!/usr/bin/env bash
# The install actions against Debian's unzip on the same payloads, packed into a self-contained installer by
# the real packer (installer/bench/InstallBench.cpp, tools/InstallerPacker): the sample game's at 200 MiB, and
# 100,000 short texts. Builds the release benchmark with the packer and the program, runs the installations,
# the extractions and the uninstallations a few times each into fresh folders and prints the best times and
#   install/unzip time ratio: X            the game's installation's wall-clock time over unzip's (goal <= 1.0)
#   install many-files vs unzip: X         the same for the 100,000 files (goal <= 1.0)
#   uninstall scaling: X                   the uninstallation's time per file at 100,000 files over that at
#                                          10,000 (goal <= 1.5: the cost of a file does not grow with the count)
#   install on N cores vs unzip: X         the game's installation pinned to N processors (N = 1, 2, 4: the
#                                          first N that the script may run on; the copies' threads follow them)
#                                          over unzip's time (goal <= 0.2 at 4)
# With --cores only the last lines are measured and printed (the 100,000-file runs take most of the time); with
# --many-files only the 100,000-file installation and extraction and their ratio.
# Run it under taskset to choose the processors: `taskset -c 4-7 scripts/bench-install.sh --cores`.
# The machine's other work makes the times noisy; the ratios are of times measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."

cores_only=0
many_only=0
case "${1:-}" in
  --cores) cores_only=1 ;;
  --many-files) many_only=1 ;;
  "") ;;
  *) echo "usage: $0 [--cores | --many-files]" >&2; exit 2 ;;
esac

if ! command -v unzip >/dev/null; then
  apt-get install -y unzip >/dev/null 2>&1 || { apt-get update >/dev/null && apt-get install -y unzip >/dev/null; }
fi
cmake --preset release >/dev/null
cmake --build build/release --target installer_bench >/dev/null

filter=.
if [ "$cores_only" = 1 ]; then filter='^BM_Unzip/|^BM_InstallOnCores/'; fi
if [ "$many_only" = 1 ]; then filter='^BM_InstallManyFiles/|^BM_UnzipManyFiles/'; fi
csv=$(build/release/installer/installer_bench --benchmark_format=csv "--benchmark_filter=$filter" 2>/dev/null)

# The wall-clock time of a benchmark in seconds; nothing for a run that was skipped.
seconds() {
  printf '%s\n' "$csv" | awk -F, -v name="$1" '
    { n = $1; gsub(/"/, "", n); sub(/\/iterations:[0-9]+\/real_time$/, "", n) }
    n == name && $3 != "" && $9 != "true" {
      t = $3; u = $5; gsub(/"/, "", u)
      s = (u == "ms") ? t / 1e3 : (u == "us") ? t / 1e6 : (u == "ns") ? t / 1e9 : t
      printf "%.6f\n", s
    }'
}

# The lines of the runs pinned to 1, 2 and 4 processors.
print_cores() {
  local unzip n t
  unzip=$(seconds BM_Unzip)
  for n in 1 2 4; do
    t=$(seconds "BM_InstallOnCores/$n")
    if [ -z "$t" ]; then
      echo "install on $n cores vs unzip: (not measured: fewer processors)"
      continue
    fi
    awk -v a="$t" -v b="$unzip" -v n="$n" 'BEGIN { printf "install on %d cores vs unzip: %.3f\n", n, a / b }'
  done
}

if [ "$cores_only" = 1 ]; then
  echo "unzip -o: $(seconds BM_Unzip) s"
  for n in 1 2 4; do
    t=$(seconds "BM_InstallOnCores/$n")
    echo "install on $n cores: ${t:-(not measured)}${t:+ s}"
  done
  print_cores
  exit 0
fi

if [ "$many_only" = 1 ]; then
  many=$(seconds BM_InstallManyFiles)
  unzipmany=$(seconds BM_UnzipManyFiles)
  echo "install 100,000 files: ${many} s"
  echo "unzip -o 100,000 files: ${unzipmany} s"
  awk -v a="$many" -v b="$unzipmany" 'BEGIN { printf "install many-files vs unzip: %.3f\n", a / b }'
  exit 0
fi

install=$(seconds BM_Install)
copies=$(seconds BM_InstallCopiesOnly)
unzip=$(seconds BM_Unzip)
many=$(seconds BM_InstallManyFiles)
unzipmany=$(seconds BM_UnzipManyFiles)
uninstall100k=$(seconds BM_Uninstall/100000)
uninstall10k=$(seconds BM_Uninstall/10000)
echo "install (log, uninstaller, record): ${install} s"
echo "install (payload copies only): ${copies} s"
echo "unzip -o: ${unzip} s"
echo "install 100,000 files: ${many} s"
echo "unzip -o 100,000 files: ${unzipmany} s"
echo "uninstall 100,000 files: ${uninstall100k} s"
echo "uninstall 10,000 files: ${uninstall10k} s"
awk -v a="$many" -v b="$unzipmany" 'BEGIN { printf "install many-files vs unzip: %.3f\n", a / b }'
awk -v a="$uninstall100k" -v b="$uninstall10k" 'BEGIN { printf "uninstall scaling: %.3f\n", (a / 100000) / (b / 10000) }'
awk -v a="$install" -v b="$unzip" 'BEGIN { printf "install/unzip time ratio: %.3f\n", a / b }'
print_cores
