// An intersection of boxes that share faces: the same bottom and top planes,
// the same back plane, one side plane in common, and a box turned 45 degrees
// about z (its top and bottom in the same planes) chamfering the four
// upright edges. Only faces bounding all of them stay.
intersection() {
    cube([20, 20, 10]);
    translate([5, 0, 0]) cube([20, 20, 10]);
    translate([0, 5, 0]) cube([15, 15, 12]);
    translate([10, 12.5, 5]) rotate([0, 0, 45]) cube([15, 15, 10], center = true);
}
