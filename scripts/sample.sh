#!/usr/bin/env bash
# The main job: installs what is missing, builds the release, packs the sample game into Setup.exe and runs
# it in a fresh prefix (build/release/sample-run/prefix, the emulated C: drive).
#   With a display, the installer's window opens for you to click through.
#   Without one (or with --unattended), it installs with no questions (sample/unattended/Unattended.ini),
#   prints the installed files' count and size, the log's summary and where the pictures of the pages are,
#   then runs the uninstaller (driven by an input script) and prints what it removed.
# Options: --unattended (also with a display), --size MIB (the payload's size, 50 by default).
set -euo pipefail
cd "$(dirname "$0")/.."

unattended=0
size=50
while [ $# -gt 0 ]; do
  case "$1" in
    --unattended) unattended=1 ;;
    --size) size=${2:?--size needs a number of MiB}; shift ;;
    *) echo "Usage: scripts/sample.sh [--unattended] [--size MIB]" >&2; exit 2 ;;
  esac
  shift
done
[ -n "${DISPLAY:-}" ] || unattended=1

# The build's steps as they go, one line each time another 5% of them is done, and each step that is not a
# compile or a link (assembling the payload, packing Setup.exe); the whole output goes to the log.
progress() {
  awk 'match($0, /^\[[0-9]+\/[0-9]+\] /) {
         split(substr($0, 2, RLENGTH - 3), n, "/")
         what = substr($0, RLENGTH + 1)
         pct = int(n[1] * 100 / n[2])
         if (pct >= next5 || n[1] == n[2] || what !~ /^(Building|Linking)/) {
           printf "  %3d%% (%d of %d steps) %s\n", pct, n[1], n[2], what
           fflush()
           if (pct >= next5) next5 = pct - pct % 5 + 5
         }
       }'
}

scripts/install-deps.sh
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
echo "Building the release and packing the sample game (${size} MiB payload), $jobs jobs at a time" \
  "(CMAKE_BUILD_PARALLEL_LEVEL sets how many); the whole log is build/release/sample-build.log"
cmake --preset release -DTELMORA_SAMPLE_SIZE_MIB="$size" >/dev/null
set +e
cmake --build build/release --target sample_setup --parallel "$jobs" 2>&1 | tee build/release/sample-build.log | progress
built=${PIPESTATUS[0]}
set -e
if [ "$built" != 0 ]; then
  grep -E 'error|Error' -A5 build/release/sample-build.log | head -n 60
  echo "The build failed; the whole log is build/release/sample-build.log"
  exit 1
fi
setup="$PWD/build/release/sample/Setup.exe"
run="$PWD/build/release/sample-run"
prefix="$run/prefix"
shots="$run/shots"
rm -rf "$run"
mkdir -p "$prefix" "$shots"
export TELMORA_PREFIX="$prefix"
echo "Setup.exe: $setup ($(stat -c %s "$setup") bytes); prefix: $prefix"

if [ "$unattended" = 0 ]; then
  TELMORA_VIDEO=sdl "$setup"
  echo "The installer has ended. The prefix is $prefix"
  exit 0
fi

dest="$prefix/Program Files/Telmora Sample Game"
# The host state before: every file of the prefix but the installation, and the registry files.
snapshot() {
  (cd "$prefix" && find . -path './Temp' -prune -o -type f -printf '%P\t%s\n' | LC_ALL=C sort)
}
snapshot > "$run/before.txt"

echo
echo "== Installing without questions"
TELMORA_VIDEO=offscreen "$setup" "$PWD/sample/unattended/Unattended.ini" > "$run/setup.out" 2>&1 || {
  echo "Setup.exe failed (exit code $?):"; tail -n 20 "$run/setup.out"; exit 1; }
if [ ! -f "$dest/Installation.dat" ]; then
  echo "Setup.exe ended without an installation; its output ends with:"
  tail -n 20 "$run/setup.out"
  exit 1
fi
count=$(find "$dest" -type f | wc -l)
bytes=$(find "$dest" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
echo "Installed into $dest: $count files, $bytes bytes ($(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1048576 }') MiB)"
log="$dest/Installation.log"
echo "Installation.log: $(wc -l < "$log") lines;" \
  "$(grep -c '^ERROR' "$log" || true) errors, $(grep -c '^WARN' "$log" || true) warnings;" \
  "$(grep -c 'Copying file' "$log" || true) files copied," \
  "$(grep -c 'Creating shortcut' "$log" || true) shortcuts," \
  "$(grep -c 'Setting registry string' "$log" || true) registry strings"
snapshot > "$run/installed.txt"

echo
echo "== Uninstalling (the uninstaller's pages answered by an input script)"
cat > "$run/uninstall.script" <<'SCRIPT'
# The welcome page: Enter presses the focused Uninstall button.
idle
save shots/uninstall-welcome.tga
key Enter
idle
# The finish page.
save shots/uninstall-finish.tga
key Enter
SCRIPT
# The uninstaller goes on as a copy of itself in the temporary folder, which inherits the pipe of its output:
# the pipe ends when the last of them exits, so reading it to its end waits for the copy too.
set +e
TELMORA_VIDEO=offscreen TELMORA_INPUT_SCRIPT="$run/uninstall.script" "$dest/Bin/Uninstall.exe" 2>&1 |
  timeout 300 cat > "$run/uninstall.out"
statuses=("${PIPESTATUS[@]}")
set -e
if [ "${statuses[0]}" != 0 ]; then echo "Uninstall.exe failed:"; tail -n 20 "$run/uninstall.out"; exit 1; fi
if [ "${statuses[1]}" = 124 ]; then echo "The uninstaller is still running after five minutes."; exit 1; fi
snapshot > "$run/after.txt"
removed=$(LC_ALL=C comm -23 "$run/installed.txt" "$run/after.txt")
echo "Removed: $(printf '%s\n' "$removed" | grep -c . || true) files," \
  "$(printf '%s\n' "$removed" | awk -F'\t' '{ s += $2 } END { print s + 0 }') bytes"
printf '%s\n' "$removed" | awk -F'\t' '/\.lnk$|\.desktop$|\.url$/ { print "  shortcut: " $1 }'
if [ -d "$dest" ]; then
  echo "Left in $dest (yours): $(find "$dest" -type f | wc -l) files"
else
  echo "The installation folder is gone."
fi
if LC_ALL=C cmp -s <(grep -v '\.reg	' "$run/before.txt") <(grep -v '\.reg	' "$run/after.txt"); then
  echo "Every file outside the installation is as it was before."
fi
# Undoing a registry string deletes the value and keeps its key: count the game's values that are left.
left=0
for reg in "$prefix"/*.reg; do
  [ -f "$reg" ] || continue
  n=$(awk '/^\[/ { game = index($0, "TelmoraSample") > 0 } game && /^"/ { n++ } END { print n + 0 }' "$reg")
  left=$((left + n))
done
echo "Registry strings of the game left: $left"

python3 tools/TgaToPng.py "$shots"/*.tga 2>/dev/null || true
echo
echo "Pictures of the pages: $shots/ (TGA and PNG); the whole wizard in the README: docs/"
