// A concave outline with two holes, extruded, minus a cylinder that cuts the
// outline and one hole's wall.
difference() {
    linear_extrude(height = 6)
        polygon(points = [[0, 0], [30, 0], [30, 20], [18, 20], [18, 10], [12, 10], [12, 20], [0, 20],
                          [3, 3], [9, 3], [9, 8], [3, 8],
                          [21, 3], [27, 3], [24, 8]],
                paths = [[0, 1, 2, 3, 4, 5, 6, 7], [8, 9, 10, 11], [12, 13, 14]]);
    translate([9, 6, -1]) cylinder(h = 8, r = 4, $fn = 20);
}
