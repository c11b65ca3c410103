#!/usr/bin/env python3
"""An ASCII STL (as OpenSCAD writes it) as a CSG file of one polyhedron, so
that csgsnap draws OpenSCAD's exact result through the same camera and
shading as the model itself.  usage: stl_to_csg.py IN.stl > OUT.csg"""
import sys

points, index, faces = [], {}, []
for line in open(sys.argv[1]):
    words = line.split()
    if not words:
        continue
    if words[0] == "facet":
        face = []
    elif words[0] == "vertex":
        key = tuple(words[1:4])
        if key not in index:
            index[key] = len(points)
            points.append(key)
        face.append(index[key])
    elif words[0] == "endfacet":
        faces.append(face[::-1])  # polyhedron faces run clockwise seen from outside
print("polyhedron(points = [%s], faces = [%s], convexity = 10);" % (
    ", ".join("[%s]" % ", ".join(p) for p in points),
    ", ".join("[%s]" % ", ".join(map(str, f)) for f in faces)))
