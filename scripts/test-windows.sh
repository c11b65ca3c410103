#!/usr/bin/env bash
# The Windows stage: cross-builds the library, programs and test programs
# (scripts/build-windows.sh --tests), then, under Wine with a private Xvfb and
# a private Wine prefix made in a temporary folder (removed afterwards), runs
# the unit and rendering suites through CTest, the end-to-end tests of the demo,
# the image-button example and the scene tools, and a client built against the
# zip's library. The folders are build-windows.sh's (ORVANE_WIN_BUILD_DIR,
# ORVANE_DIST_DIR and ORVANE_HOST_BUILD_DIR choose others). Warnings fail the
# builds (ORVANE_WERROR=ON unless set otherwise).
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
win_build=$(realpath -m "${ORVANE_WIN_BUILD_DIR:-build-win}")
dist=$(realpath -m "${ORVANE_DIST_DIR:-dist}")
ORVANE_WERROR="${ORVANE_WERROR:-ON}" ./scripts/build-windows.sh --tests

tmp=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [ -d "$tmp/wineprefix" ]; then
    WINEPREFIX="$tmp/wineprefix" timeout 20 wineserver -k 2>/dev/null || true
    WINEPREFIX="$tmp/wineprefix" timeout 20 wineserver -w 2>/dev/null || true
  fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

source tests/e2e/xvfb.sh
xvfb_start 1280x1024 "$tmp"
xvfb_pid=$XVFB_PID
export WINEPREFIX="$tmp/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
timeout 120 wine wineboot -i >"$tmp/wineboot.log" 2>&1 || { tail "$tmp/wineboot.log"; exit 1; }

# Suites and end-to-end tests (these make their own Xvfb and prefix).
(cd "$win_build" && ctest --output-on-failure --timeout 600)

unzip -q "$dist/orvane-windows-x86_64.zip" -d "$tmp/zip"

# The zip's library, used by a client built out of tree with the cross tool chain.
cmake -S tests/package/client -B "$tmp/client" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DOrvane_DIR="$tmp/zip/orvane-windows-x86_64/orvane/lib/cmake/Orvane" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$tmp/client" >/dev/null
timeout 120 wine "$tmp/client/client.exe"

# The zip's scene tools, run from their folder as its README.txt says.
tools="$tmp/zip/orvane-windows-x86_64/tools"
(cd "$tools" && timeout 120 wine ./csgsnap.exe --scene 'scenes\tower.scene' --out tower.png --size 320x240)
[ "$(identify -format '%w %h' "$tools/tower.png")" = "320 240" ] || { echo "the zip's csgsnap.exe drew no tower.png" >&2; exit 1; }
usage=$(timeout 60 wine "$tools/csgview.exe" --help | tr -d '\r')
[[ "$usage" == "usage: csgview FILE"* ]] || { echo "the zip's csgview.exe gave no usage: $usage" >&2; exit 1; }
echo "Windows stage passed in $(( $(date +%s) - start )) s."
