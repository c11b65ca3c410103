// Stores each fragment in a slot of its pixel, from the last one down. With
// STENCIL_FILL 0, by one atomic a fragment: the pixel's end counted down
// gives the slot and leaves the pixel's first slot behind for the resolve
// pass. With STENCIL_FILL 1, where the shader can read the stencil, without
// atomics: cleared after the counting pass and raised by each fragment, the
// stencil holds how many of the pixel's fragments came before; the k-th takes
// the k-th slot below the pixel's end, and the counts image keeps the ends.
// A leaf that draws more here than it did when counted (its procedure drew
// something else) spoils its neighbours' lists, never memory past the band's.
// Compiled after "#version 430 compatibility" and "#define STENCIL_FILL 0|1".
#if STENCIL_FILL
#extension GL_ARM_shader_framebuffer_fetch_depth_stencil : require
layout(r32ui, binding = 0) uniform readonly uimage2D counts;
#else
layout(r32ui, binding = 0) uniform coherent uimage2D counts;
#endif
layout(std430, binding = 3) writeonly buffer Frags { uvec2 frags[]; };
uniform ivec2 origin;
uniform uint capacity;  // the band's fragments
uniform uint leaf;
void main() {
    // Before any branch, where derivatives are defined.
    float slope = max(abs(dFdx(gl_FragCoord.z)), abs(dFdy(gl_FragCoord.z)));
#if STENCIL_FILL
    uint slot = imageLoad(counts, ivec2(gl_FragCoord.xy) - origin).x - 1u - uint(gl_LastFragStencilARM);
#else
    uint slot = imageAtomicAdd(counts, ivec2(gl_FragCoord.xy) - origin, 0xFFFFFFFFu) - 1u;
#endif
    if (slot >= capacity) return;
    frags[slot] = uvec2(floatBitsToUint(gl_FragCoord.z),
                        leaf * 2u + (gl_FrontFacing ? 0u : 1u) | packHalf2x16(vec2(slope, 0.0)) << 16u);
}
