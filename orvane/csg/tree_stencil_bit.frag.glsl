// Writes one bit of each pixel's stencil value for the leaves [base, base + 127):
// value (leaf - base) * 2 + facing + 1, 0 for any other pixel.
#version 430 compatibility
layout(r32ui, binding = 1) uniform readonly uimage2D winner;
uniform ivec2 origin;
uniform uint base;
uniform uint bit;
uniform float belowAnyDepth = -1.0;
void main() {
    if (gl_FrontFacing && gl_FragCoord.z < belowAnyDepth) discard;
    uint w = imageLoad(winner, ivec2(gl_FragCoord.xy) - origin).x;
    if (w == 0xFFFFFFFFu) discard;
    uint leaf = w >> 1u;
    if (leaf < base || leaf >= base + 127u) discard;
    uint value = (leaf - base) * 2u + (w & 1u) + 1u;
    if (((value >> bit) & 1u) == 0u) discard;
}
