// Solids touching without overlap: a box cut by one that only meets its top
// face (the face stays), and a union of boxes meeting at an edge and at a
// face's part.
union() {
    difference() {
        cube([12, 12, 6]);
        translate([3, 3, 6]) cube([6, 6, 4]);
        translate([4, -2, 2]) cube([4, 6, 2]);
    }
    translate([12, 12, 0]) cube([8, 8, 6]);
    translate([12, 2, 0]) cube([6, 6, 3]);
}
