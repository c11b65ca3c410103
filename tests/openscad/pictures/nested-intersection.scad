// The intersection of a difference and a union: a box minus a sphere, and a
// cylinder together with a box, nested two levels deep.
intersection() {
    difference() {
        cube([20, 20, 20], center = true);
        translate([6, 6, 6]) sphere(r = 9, $fn = 16);
    }
    union() {
        cylinder(h = 24, r = 8, center = true, $fn = 20);
        rotate([0, 90, 0]) cylinder(h = 30, r = 5, center = true, $fn = 16);
    }
}
