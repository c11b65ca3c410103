// The same, the whole value at once, where the stencil reference can be
// written by the shader.
#version 430 compatibility
#extension GL_ARB_shader_stencil_export : require
layout(r32ui, binding = 1) uniform readonly uimage2D winner;
uniform ivec2 origin;
uniform uint base;
uniform float belowAnyDepth = -1.0;
void main() {
    if (gl_FrontFacing && gl_FragCoord.z < belowAnyDepth) discard;
    uint w = imageLoad(winner, ivec2(gl_FragCoord.xy) - origin).x;
    if (w == 0xFFFFFFFFu) discard;
    uint leaf = w >> 1u;
    if (leaf < base || leaf >= base + 127u) discard;
    gl_FragStencilRefARB = int((leaf - base) * 2u + (w & 1u) + 1u);
}
