// Cubes sharing whole and partial faces in a union (the shared faces must
// vanish, the coplanar outer faces join), minus a bar flush with the joint.
difference() {
    union() {
        cube([10, 10, 10]);
        translate([10, 0, 0]) cube([10, 10, 10]);
        translate([5, 10, 0]) cube([10, 6, 5]);
        translate([0, 0, 10]) cube([6, 10, 4]);
    }
    translate([8, -1, 7]) cube([4, 18, 3]);
}
