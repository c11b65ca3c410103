// A sphere minus cylinders along the three axes: three holes crossing at the
// centre, each meeting the others inside.
difference() {
    sphere(r = 10, $fn = 20);
    cylinder(h = 24, r = 4, center = true, $fn = 16);
    rotate([90, 0, 0]) cylinder(h = 24, r = 4, center = true, $fn = 16);
    rotate([0, 90, 0]) cylinder(h = 24, r = 3, center = true, $fn = 16);
}
