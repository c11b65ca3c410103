// Writes each pixel's stencil from the layer's (a texture unit's usampler,
// reading the stencil); drawn over the part to copy, stencil op replace.
#version 430 compatibility
#extension GL_ARB_shader_stencil_export : require
layout(binding = 0) uniform usampler2D layer;
void main() {
    gl_FragStencilRefARB = int(texelFetch(layer, ivec2(gl_FragCoord.xy), 0).r);
}
