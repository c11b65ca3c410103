// Differences nested three deep: a groove cut round a tube, and a hole through
// the tube. OpenSCAD's preview paints the groove's outer wall and the hole's
// wall in the cut-away colour, and the tube's outer wall, the face of a
// cutter's cutter, as kept material.
difference() {
    cube([20, 20, 10], center = true);
    difference() {
        cylinder(h = 20, r = 8, center = true, $fn = 48);
        difference() {
            cylinder(h = 30, r = 5, center = true, $fn = 48);
            cylinder(h = 40, r = 2, center = true, $fn = 48);
        }
    }
}
