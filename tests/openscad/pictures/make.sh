#!/bin/sh
# Regenerates the picture tests' fixtures with OpenSCAD 2021.01 (Debian 12's
# `openscad`): for each NAME.scad here, the CSG file the model is built from
# and the exact result (CGAL's render) as an ASCII STL.
set -eu
cd "$(dirname "$0")"
for scad in *.scad; do
    base=${scad%.scad}
    openscad -o "$base.csg" "$scad"
    openscad -o "$base.stl" "$scad"
done
