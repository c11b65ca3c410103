// Sums of the counts along each row of the band, in two dispatches: first
// each row's total into rows[y] (rows[size.y + 1] set where a stencil count
// reached 255), then, once the rows are scanned, each pixel's end (its list
// ends before it) into the counts image, where the fill counts it down to the
// pixel's first slot. The counts come from the stencil (a byte a pixel, rows
// of the band's width, copied into Bytes) or, after a band whose stencil
// counts reached 255, from the counts image itself.
#version 430
layout(local_size_x = 64) in;
layout(r32ui, binding = 0) uniform uimage2D counts;
layout(std430, binding = 2) buffer Rows { uint rows[]; };
layout(std430, binding = 5) readonly buffer Bytes { uint bytes[]; };
uniform ivec2 size;  // the viewport's width, the band's height
uniform int band0;   // the band's first row
uniform bool fromStencil;
uniform bool ends;   // the second dispatch
void main() {
    int y = int(gl_GlobalInvocationID.x);
    if (y >= size.y) return;
    uint sum = ends ? rows[y] : 0u;
    bool saturated = false;
    for (int x = 0; x < size.x; ++x) {
        uint c;
        if (fromStencil) {
            int i = y * size.x + x;
            c = (bytes[i >> 2] >> (uint(i & 3) * 8u)) & 0xFFu;
            saturated = saturated || c == 255u;
        } else {
            c = imageLoad(counts, ivec2(x, band0 + y)).x;
        }
        sum += c;
        if (ends) imageStore(counts, ivec2(x, band0 + y), uvec4(sum));
    }
    if (ends) return;
    rows[y] = sum;
    if (saturated) rows[size.y + 1] = 1u;
}
