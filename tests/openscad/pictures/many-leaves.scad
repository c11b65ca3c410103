// Many leaves: a plate with a grid of 16 holes and 6 pegs, 4 spheres on its
// corners, and 4 slots cut across: 31 leaves under one difference. The holes
// are wide enough to show inside the edges at the tests' size.
difference() {
    union() {
        cube([40, 40, 4]);
        for (i = [0 : 2], j = [0 : 1]) translate([8 + 12 * i, 14 + 12 * j, 4]) cylinder(h = 4, r = 2, $fn = 10);
        for (i = [0, 40], j = [0, 40]) translate([i, j, 2]) sphere(r = 4, $fn = 10);
    }
    for (i = [0 : 3], j = [0 : 3]) translate([5 + 10 * i, 5 + 10 * j, -1]) cylinder(h = 6, r = 2.5, $fn = 10);
    for (k = [0 : 3]) translate([-5, 2 + 10 * k, 3]) cube([50, 1, 2]);
}
