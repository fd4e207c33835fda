#!/usr/bin/env bash
# Installs the Debian packages that the build needs, when any of them is missing.
set -euo pipefail
packages=(cmake ninja-build g++ mold ccache libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libsdl2-dev libfreetype-dev fonts-dejavu-core zip xvfb libxtst6 libmpg123-dev lame)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
