#!/usr/bin/env bash
# Installs what is missing, builds what it runs (the demo, its textures, and
# csgsnap for a machine without a display), and runs the demo from the folder
# that holds its textures.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target csgdemo csgsnap
cd build/demo
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found (DISPLAY is not set): the demo needs a desktop to open its window."
  if [ -x ../tools/csgsnap/csgsnap ]; then
    ../tools/csgsnap/csgsnap --out castle.png
    echo "Rendered the castle headless instead: $(pwd)/castle.png"
  fi
  exit 0
fi
exec ./csgdemo
