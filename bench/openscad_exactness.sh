#!/usr/bin/env bash
# One OpenSCAD model drawn by csgsnap against OpenSCAD's exact (CGAL) result,
# both by face normals through one camera, every pixel compared with one
# pixel of tolerance (pixel_match.py).
#   bench/openscad_exactness.sh MODEL.scad EX,EY,EZ,CX,CY,CZ [WxH] [BUILD]
# Needs openscad (Debian's 2021.01) and ImageMagick; BUILD defaults to build.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scad=$1 camera=$2 size=${3:-800x600} build=${4:-$here/../build}
snap="$build/tools/csgsnap/csgsnap"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
openscad -o "$work/model.csg" "$scad" 2>/dev/null
openscad -o "$work/model.stl" "$scad" 2>/dev/null
python3 "$here/stl_to_csg.py" "$work/model.stl" >"$work/exact.csg"
"$snap" --scene "$work/model.csg" --out "$work/ours.png" --shading normal --size "$size" --camera "$camera"
"$snap" --scene "$work/exact.csg" --out "$work/exact.png" --shading normal --size "$size" --camera "$camera"
python3 "$here/pixel_match.py" "$work/ours.png" "$work/exact.png"
