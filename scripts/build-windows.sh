#!/usr/bin/env bash
# Cross-builds Orvane for 64-bit Windows with MinGW-w64 and packs
# dist/orvane-windows-x86_64.zip: the demo with its five textures, the
# image-button example and the library package (headers, static library,
# CMake package files, orvane.pc). The programs link the MinGW runtime
# statically and need no DLL beyond the system's.
# Options: --tests also builds the Windows test programs (scripts/test-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
with_tests=OFF
[ "${1:-}" = "--tests" ] && with_tests=ON
./scripts/setup.sh

# The textures (and the reference pictures of the Wine tests) come from the
# build machine's own tools.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target make_textures csgsnap

cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DORVANE_TESTS=$with_tests \
  -DORVANE_HOST_MAKE_TEXTURES="$PWD/build/tools/make_textures/make_textures" \
  -DORVANE_HOST_CSGSNAP="$PWD/build/tools/csgsnap/csgsnap" >/dev/null
if [ "$with_tests" = ON ]; then
  cmake --build build-win -j"$(nproc)"
else
  cmake --build build-win -j"$(nproc)" --target orvane csgdemo imagebuttons
fi

name=orvane-windows-x86_64
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
root="$stage/$name"
mkdir -p "$root/csgdemo" "$root/examples"
cp build-win/demo/csgdemo.exe build-win/demo/{stoneblocks.bmp,pietre.bmp,Floor04.bmp,TILE_RED.bmp,rock.tga} "$root/csgdemo/"
cp build-win/tools/imagebuttons/imagebuttons.exe "$root/examples/"
cmake --install build-win --prefix "$root/orvane" >/dev/null
x86_64-w64-mingw32-strip "$root/csgdemo/csgdemo.exe" "$root/examples/imagebuttons.exe"

# Nothing but system DLLs may be needed.
for exe in "$root/csgdemo/csgdemo.exe" "$root/examples/imagebuttons.exe"; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print tolower($3)}')
  for dll in $dlls; do
    case "$dll" in
      kernel32.dll|user32.dll|gdi32.dll|opengl32.dll|glu32.dll|comctl32.dll|msvcrt.dll|advapi32.dll|shell32.dll) ;;
      *) echo "$(basename "$exe") needs $dll, which a clean Windows does not have" >&2; exit 1 ;;
    esac
  done
done

cat >"$root/README.txt" <<'TXT'
Orvane for 64-bit Windows

csgdemo\csgdemo.exe       the stencil CSG castle; start it from its folder (it reads
                          the five texture files beside it). Left drag turns the
                          scene, right drag moves it nearer or farther; hold T, C
                          or D for texturing, colour material, CSG outlines;
                          Escape ends it.
examples\imagebuttons.exe the image-button example (prints "click <id>" per click).
orvane\                   the library: include\orvane\, lib\liborvane.a,
                          lib\cmake\Orvane (find_package(Orvane) with
                          CMAKE_PREFIX_PATH set to this folder), lib\pkgconfig.
                          For MinGW-w64 (GCC 12, C++20).
TXT

mkdir -p dist
rm -f "dist/$name.zip"
(cd "$stage" && zip -qr9 - "$name") >"dist/$name.zip"
echo "dist/$name.zip:"
unzip -l "dist/$name.zip" | tail -n +4 | head -n -2 | awk '{print "  " $4}'
