// A twisted, tapering extrusion (non-planar side quads split into triangles)
// cut by a box through its middle and intersected with a cylinder.
intersection() {
    difference() {
        linear_extrude(height = 20, twist = 90, scale = 0.5, slices = 8)
            square([14, 14], center = true);
        translate([-2, -10, 6]) cube([20, 20, 6]);
    }
    cylinder(h = 30, r = 8.5, $fn = 24);
}
