// The stencil count: the stencil does the counting, the shader nothing.
#version 430 compatibility
uniform float belowAnyDepth = -1.0;
void main() {
    if (gl_FrontFacing && min(gl_FragCoord.x, min(gl_FragCoord.y, gl_FragCoord.z)) < belowAnyDepth) discard;
}
