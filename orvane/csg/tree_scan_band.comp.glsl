// The rows' sums into their first slots; rows[height] is the band's total.
#version 430
layout(local_size_x = 1) in;
layout(std430, binding = 2) buffer Rows { uint rows[]; };
uniform ivec2 size;
void main() {
    uint sum = 0u;
    for (int y = 0; y < size.y; ++y) {
        uint r = rows[y];
        rows[y] = sum;
        sum += r;
    }
    rows[size.y] = sum;
}
