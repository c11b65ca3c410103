// A level-3 Menger sponge: a cube minus square beams through it, three
// levels of them (273 beams). Beam faces meet flush everywhere.
size = 27;
difference() {
    cube(size, center = true);
    for (level = [0:2]) {
        cells = pow(3, level);
        cell = size / cells;
        for (i = [0:cells - 1], j = [0:cells - 1]) {
            u = -size / 2 + cell * (i + 0.5);
            v = -size / 2 + cell * (j + 0.5);
            translate([u, v, 0]) cube([cell / 3, cell / 3, size + 2], center = true);
            translate([u, 0, v]) cube([cell / 3, size + 2, cell / 3], center = true);
            translate([0, u, v]) cube([size + 2, cell / 3, cell / 3], center = true);
        }
    }
}
