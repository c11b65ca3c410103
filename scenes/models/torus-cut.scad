// A torus (a circle turned about the axis) cut by a box that takes a quarter
// and reaches below the middle plane.
difference() {
    rotate_extrude($fn = 24) translate([10, 0]) circle(r = 4, $fn = 12);
    translate([0, 0, -2]) cube([20, 20, 10]);
}
