// A block cut by solids whose faces lie in the planes of its own: a through
// hole exactly as tall as the block, a slot and a pocket flush with its top,
// and a notch flush with the bottom.
difference() {
    color("gold") cube([30, 20, 10]);
    translate([6, 6, 0]) cylinder(h = 10, r = 4, $fn = 48);   // through hole, as tall as the block
    translate([13, -1, 5]) cube([5, 22, 5]);                  // slot, flush with the top
    translate([21, 5, 4]) cube([6, 10, 6]);                   // pocket, flush with the top
    translate([24, -1, 0]) cube([7, 6, 4]);                   // notch, flush with the bottom
}
