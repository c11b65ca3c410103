#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12 (apt-get, as root or via sudo).
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libgl-dev libglu1-mesa-dev libegl-dev libegl-mesa0 libgl1-mesa-dri mesa-utils
  libpng-dev zlib1g-dev libstb-dev libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  glslang-tools
  xvfb xfonts-base xdotool imagemagick x11-utils x11-xserver-utils apitrace
  g++-mingw-w64-x86-64-posix googletest wine wine64 zip unzip
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
