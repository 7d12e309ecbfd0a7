#!/usr/bin/env bash
# Installs the Debian packages the game needs (only those missing), then
# configures and builds one CMake preset. Usage: scripts/setup.sh [preset]
set -euo pipefail
preset="${1:-default}"
cd "$(dirname "$0")/.."

packages=(build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libbox2d-dev nlohmann-json3-dev libsqlite3-dev libcli11-dev fonts-liberation2
  googletest libgtest-dev libbenchmark-dev
  dpkg-dev desktop-file-utils appstream lintian xvfb x11-utils)
# The fuzz targets need clang and its libFuzzer runtime; no other preset does.
if [ "$preset" = "fuzz" ]; then packages+=(clang-14 libclang-rt-14-dev); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
