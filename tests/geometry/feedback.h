// Captures what immediate-mode drawing sends to GL, through GL's own feedback
// mode, and turns it back into object-space vertices.
#pragma once

#include <GL/gl.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace orvane::test {

struct FbVertex {
    std::array<float, 3> pos;     // object space (the capture uses identity model-view)
    std::array<float, 2> tex;     // texture coordinate s, t as sent
    std::array<float, 3> normal;  // the current normal as sent (not normalised)
};

bool operator==(const FbVertex& a, const FbVertex& b);
std::string ToString(const FbVertex& v);

struct FbCapture {
    std::vector<GLfloat> raw;                      // the feedback buffer of the texture pass, as GL wrote it
    std::vector<std::array<FbVertex, 3>> triangles;  // every polygon token (GL hands quads over as triangle pairs)
    std::vector<FbVertex> points;                  // every point token
    std::vector<std::array<FbVertex, 2>> lines;    // every line token
};

// Half the edge of the cube around the origin that the capture sees unclipped.
constexpr float kFeedbackExtent = 10.0f;

// Runs `draw` twice in feedback mode under an orthographic view of the cube
// [-kFeedbackExtent, kFeedbackExtent]^3 with identity model-view, culling and
// lighting off: once for positions and texture coordinates, once with the
// normals turned into texture coordinates by GL_NORMAL_MAP generation.
// Restores the matrices and attributes it changes.
FbCapture CaptureFeedback(const std::function<void()>& draw);

// Rebuilds quadrilaterals from consecutive triangle pairs: each quad is the
// boundary cycle of the pair, in the pair's winding. Fails the current test if
// a pair does not share exactly one edge.
std::vector<std::array<FbVertex, 4>> QuadsFromTriangles(const std::vector<std::array<FbVertex, 3>>& tris);

// True if `actual` is `expected` up to where the cycle starts (same direction),
// each vertex within `tol`.
bool SameCycle(const std::array<FbVertex, 4>& actual, const std::array<FbVertex, 4>& expected, float tol);

bool Near(const FbVertex& a, const FbVertex& b, float tol);

// What `draw` hands to GL before any clipping, counted by GL's query objects:
// vertices submitted and primitives generated (a quad counts as one).
struct SubmitCount {
    GLuint vertices = 0, primitives = 0;
    bool operator==(const SubmitCount&) const = default;
};
SubmitCount CountSubmitted(const std::function<void()>& draw);

}  // namespace orvane::test
