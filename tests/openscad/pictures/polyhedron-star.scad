// A non-convex polyhedron, a five-pointed star prism with a raised centre
// (faces clockwise seen from outside, as OpenSCAD wants them), minus a box
// that cuts two of its points and its top.
difference() {
    polyhedron(
        points = [
            for (k = [0 : 9]) let(a = 90 + 36 * k, r = k % 2 == 0 ? 12 : 5) [r * cos(a), r * sin(a), 0],
            for (k = [0 : 9]) let(a = 90 + 36 * k, r = k % 2 == 0 ? 12 : 5) [r * cos(a), r * sin(a), 4],
            [0, 0, 8]
        ],
        faces = [
            [for (k = [0 : 9]) k],
            for (k = [0 : 9]) [k, 10 + k, 10 + (k + 1) % 10, (k + 1) % 10],
            for (k = [0 : 9]) [10 + k, 20, 10 + (k + 1) % 10]
        ]);
    translate([2, -14, 3]) cube([14, 19, 10]);
}
