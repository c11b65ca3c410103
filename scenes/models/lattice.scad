// A large model for timing: a ribbed plate with four corner posts, pierced by
// a 15 x 15 grid of round holes and cut by two cross slots. 228 leaves, most
// of them under one difference, so every hole's wall is drawn by the CSG.
difference() {
    union() {
        cube([92, 92, 5]);
        // Ribs along both axes, each over a row of holes, so the holes pierce
        // them too.
        for (c = [16, 34, 58, 76]) {
            translate([0, c - 3, 5]) cube([92, 6, 4]);
            translate([c - 3, 0, 5]) cube([6, 92, 4]);
        }
        // Posts with balls on the corners.
        for (i = [0, 1], j = [0, 1]) translate([6 + 80 * i, 6 + 80 * j, 0]) {
            cylinder(h = 14, r = 4, $fn = 16);
            translate([0, 0, 14]) sphere(r = 5, $fn = 16);
        }
    }
    // The grid of holes goes through plate and ribs; the 2 x 2 holes at each
    // corner are left out, where a post stands.
    for (i = [0 : 14], j = [0 : 14])
        if (!((i < 2 || i > 12) && (j < 2 || j > 12)))
            translate([4 + 6 * i, 4 + 6 * j, -1]) cylinder(h = 12, r = 2, $fn = 12);
    // Cross slots cut into the ribs' tops along the middle.
    translate([-1, 44.5, 7]) cube([94, 3, 3]);
    translate([44.5, -1, 7]) cube([3, 94, 3]);
}
