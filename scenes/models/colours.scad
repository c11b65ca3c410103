// Coloured parts: a red plate with a blue post, cut by a green cylinder whose
// wall shows in its colour, and an uncoloured box cut flush into the side.
difference() {
    union() {
        color("red") cube([20, 14, 4]);
        color([0.2, 0.3, 0.9]) translate([14, 7, 0]) cylinder(h = 12, r = 4, $fn = 16);
    }
    color("green") translate([6, 7, -1]) cylinder(h = 10, r = 3, $fn = 16);
    translate([14, 7, 8]) cube([10, 10, 5]);
    translate([-1, -1, 2]) cube([5, 6, 3]);
}
