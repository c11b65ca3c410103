// Cuts flush with the block's faces: a square hole through it (its ends in
// the top and bottom planes), a step whose floor and side lie in no face but
// whose top and end are flush, and a slot flush with the front face.
difference() {
    cube([20, 16, 10]);
    translate([4, 4, 0]) cube([5, 5, 10]);
    translate([12, 0, 6]) cube([8, 16, 4]);
    translate([12, 0, 0]) cube([3, 6, 6]);
}
