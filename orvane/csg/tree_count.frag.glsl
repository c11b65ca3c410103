#version 430 compatibility
layout(r32ui, binding = 0) uniform coherent uimage2D counts;
uniform ivec2 origin;
uniform float belowAnyDepth = -1.0;
void main() {
    if (gl_FrontFacing && gl_FragCoord.z < belowAnyDepth) discard;
    imageAtomicAdd(counts, ivec2(gl_FragCoord.xy) - origin, 1u);
}
