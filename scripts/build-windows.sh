#!/usr/bin/env bash
# Cross-builds Orvane for 64-bit Windows with MinGW-w64 and packs
# dist/orvane-windows-x86_64.zip: the demo with its five textures, the
# image-button example, the scene tools (csgsnap, csgview) with the example
# scenes, and the library package (headers, static library, CMake package
# files, orvane.pc). The programs link the MinGW runtime statically and need
# no DLL beyond the system's.
# Options: --tests also builds the Windows test programs (scripts/test-windows.sh).
# Folders (relative to the source tree or absolute), for running beside
# someone else's build: ORVANE_HOST_BUILD_DIR (default build),
# ORVANE_WIN_BUILD_DIR (default build-win), ORVANE_DIST_DIR (default dist);
# ORVANE_BUILD_JOBS sets the parallel jobs (default: the number of cores);
# ORVANE_WERROR=ON makes warnings fail both builds (unset: as configured before).
set -euo pipefail
cd "$(dirname "$0")/.."
with_tests=OFF
[ "${1:-}" = "--tests" ] && with_tests=ON
host_build=$(realpath -m "${ORVANE_HOST_BUILD_DIR:-build}")
win_build=$(realpath -m "${ORVANE_WIN_BUILD_DIR:-build-win}")
dist=$(realpath -m "${ORVANE_DIST_DIR:-dist}")
jobs=${ORVANE_BUILD_JOBS:-$(nproc)}
werror=()
[ -n "${ORVANE_WERROR:-}" ] && werror=(-DORVANE_WERROR="$ORVANE_WERROR")
./scripts/setup.sh

# The textures (and the reference pictures of the Wine tests) come from the
# build machine's own tools.
cmake -S . -B "$host_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${werror[@]}" >/dev/null
cmake --build "$host_build" -j"$jobs" --target make_textures csgsnap

cmake -S . -B "$win_build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DORVANE_TESTS=$with_tests "${werror[@]}" \
  -DORVANE_HOST_MAKE_TEXTURES="$host_build/tools/make_textures/make_textures" \
  -DORVANE_HOST_CSGSNAP="$host_build/tools/csgsnap/csgsnap" >/dev/null
if [ "$with_tests" = ON ]; then
  cmake --build "$win_build" -j"$jobs"
else
  cmake --build "$win_build" -j"$jobs" --target orvane csgdemo imagebuttons csgsnap csgview
fi

name=orvane-windows-x86_64
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
root="$stage/$name"
mkdir -p "$root/csgdemo" "$root/examples" "$root/tools/scenes"
cp "$win_build"/demo/csgdemo.exe "$win_build"/demo/{stoneblocks.bmp,pietre.bmp,Floor04.bmp,TILE_RED.bmp,rock.tga} "$root/csgdemo/"
cp "$win_build"/tools/imagebuttons/imagebuttons.exe "$root/examples/"
cp "$win_build"/tools/csgsnap/csgsnap.exe "$win_build"/tools/csgview/csgview.exe "$root/tools/"
cp scenes/*.scene "$root/tools/scenes/"
cmake --install "$win_build" --prefix "$root/orvane" >/dev/null
exes=("$root/csgdemo/csgdemo.exe" "$root/examples/imagebuttons.exe" "$root/tools/csgsnap.exe" "$root/tools/csgview.exe")
x86_64-w64-mingw32-strip "${exes[@]}"

# Nothing but system DLLs may be needed.
for exe in "${exes[@]}"; do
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
tools\csgview.exe         shows a scene file and reloads it when it changes:
                          csgview scenes\tower.scene [--csg exact|fast|robust|tree].
                          Left drag turns, right drag moves nearer or farther; P
                          switches the CSG path, D the outlines; Escape ends it.
tools\csgsnap.exe         draws a scene file into a PNG picture without showing a
                          window: csgsnap --scene scenes\tower.scene --out tower.png
                          (csgsnap --help lists the size, angle and path options;
                          without --scene it draws the castle, with
                          --assets ..\csgdemo for its textures).
tools\scenes\             example scene files (plain text: A, B and C solids).
orvane\                   the library: include\orvane\, lib\liborvane.a,
                          lib\cmake\Orvane (find_package(Orvane) with
                          CMAKE_PREFIX_PATH set to this folder), lib\pkgconfig.
                          For MinGW-w64 (GCC 12, C++20).
TXT

mkdir -p "$dist"
rm -f "$dist/$name.zip"
(cd "$stage" && zip -qr9 - "$name") >"$dist/$name.zip"
echo "$dist/$name.zip:"
unzip -l "$dist/$name.zip" | tail -n +4 | head -n -2 | awk '{print "  " $4}'
