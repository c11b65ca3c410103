#!/usr/bin/env bash
# Installs the built library into a temporary prefix, then builds the client
# out of tree against that copy, once with find_package(Orvane) and once with
# pkg-config, and runs both headless.
# Arguments: the build folder, the source folder of the client.
set -euo pipefail
BUILD="$(realpath "$1")"
CLIENT="$(realpath "$2")"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

cmake --install "$BUILD" --prefix "$TMP/prefix" >/dev/null
[ -f "$TMP/prefix/include/orvane/Orvane.h" ] || { echo "FAIL: no installed Orvane.h"; exit 1; }
libdir=$(cd "$TMP/prefix" && ls -d lib*/ | head -1)
[ -f "$TMP/prefix/${libdir}liborvane.a" ] || { echo "FAIL: no installed liborvane.a"; exit 1; }

# Nothing may point back into the build or source tree.
if grep -rqs -e "$BUILD" -e "$(dirname "$BUILD")/orvane" "$TMP/prefix/${libdir}cmake" "$TMP/prefix/${libdir}pkgconfig"; then
  echo "FAIL: the installed package files name the build or source folder"; exit 1
fi

echo "== CMake find_package"
cmake -S "$CLIENT" -B "$TMP/cmake-build" -DCMAKE_PREFIX_PATH="$TMP/prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$TMP/cmake-build" >/dev/null
"$TMP/cmake-build/client"

echo "== pkg-config"
export PKG_CONFIG_PATH="$TMP/prefix/${libdir}pkgconfig"
# shellcheck disable=SC2046
c++ -std=c++20 -o "$TMP/client-pc" "$CLIENT/client.cpp" $(pkg-config --cflags --libs orvane)
"$TMP/client-pc"
echo "ok: both clients built against the installed copy and ran"
