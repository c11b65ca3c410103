#!/bin/sh
# Regenerates the model's fixtures with OpenSCAD 2021.01 (Debian 12's
# `openscad`): for each fixtures/model-*.scad, the CSG file the tests read and
# the ASCII STL whose vertices they compare with.
set -eu
cd "$(dirname "$0")/fixtures"
for scad in model-*.scad; do
    base=${scad%.scad}
    openscad -o "$base.csg" "$scad"
    openscad -o "$base.stl" "$scad"
done
