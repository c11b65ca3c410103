// Turns immediate-mode drawing back into object-space vertices by running the caller's draw
// function through GL feedback twice. CaptureFeedback sets up an orthographic view with identity
// model-view; RunFeedback records a pass and parses its tokens, with Decode undoing the viewport
// and projection; Merge joins the two passes vertex by vertex, the first giving positions and
// texture coordinates, the second the normals that GL_NORMAL_MAP generation copied into texture
// coordinates. QuadsFromTriangles and SameCycle let tests compare quadrilaterals however GL split
// them and wherever a cycle starts, and CountSubmitted counts what is sent before clipping. Every
// call needs a current GL context.
#define GL_GLEXT_PROTOTYPES 1
#include "feedback.h"

#include <GL/glext.h>

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace orvane::test {

// Exact float equality, so QuadsFromTriangles finds a shared vertex only when position, texture
// coordinate and normal all match bit for bit in value.
bool operator==(const FbVertex& a, const FbVertex& b) {
    return a.pos == b.pos && a.tex == b.tex && a.normal == b.normal;
}

std::string ToString(const FbVertex& v) {
    std::ostringstream os;
    os << "pos(" << v.pos[0] << ", " << v.pos[1] << ", " << v.pos[2] << ") tex(" << v.tex[0] << ", " << v.tex[1]
       << ") n(" << v.normal[0] << ", " << v.normal[1] << ", " << v.normal[2] << ")";
    return os.str();
}

// Absolute tolerance per component: with tol 1e-4, 1.00005 matches 1 but 1.0002 does not.
bool Near(const FbVertex& a, const FbVertex& b, float tol) {
    for (int i = 0; i < 3; ++i)
        if (std::fabs(a.pos[i] - b.pos[i]) > tol || std::fabs(a.normal[i] - b.normal[i]) > tol) return false;
    for (int i = 0; i < 2; ++i)
        if (std::fabs(a.tex[i] - b.tex[i]) > tol) return false;
    return true;
}

namespace {

// One vertex of GL_3D_COLOR_TEXTURE in RGBA mode: x y z, r g b a, s t r q.
constexpr int kVertexFloats = 11;

// A vertex of one pass before merging; all four texture components are kept because the normal
// pass needs r as the normal's z.
struct RawVertex {
    std::array<float, 3> pos;
    std::array<float, 4> tex;
};

// One pass's result: the raw buffer plus its vertices grouped by token kind, in the order GL wrote
// them.
struct RawCapture {
    std::vector<GLfloat> raw;
    std::vector<std::array<RawVertex, 3>> triangles;
    std::vector<RawVertex> points;
    std::vector<std::array<RawVertex, 2>> lines;
};

// Example with viewport {0, 0, 64, 64} and E = 10: window x 48 gives (48/64*2-1)*10 = 5, and depth
// 0.25 gives -(0.5-1)*10 = 5. The colour floats f[3]..f[6] are skipped.
RawVertex Decode(const GLfloat* f, const GLint viewport[4]) {
    // Window coordinates back to object space: the inverse of the viewport
    // transform and of glOrtho(-E, E, -E, E, -E, E) (which flips z).
    const float E = kFeedbackExtent;
    RawVertex v;
    v.pos[0] = ((f[0] - viewport[0]) / viewport[2] * 2.0f - 1.0f) * E;
    v.pos[1] = ((f[1] - viewport[1]) / viewport[3] * 2.0f - 1.0f) * E;
    // glOrtho with near -E and far E puts object z = E at depth 0, so the depth is mapped back
    // with its sign flipped.
    v.pos[2] = -(f[2] * 2.0f - 1.0f) * E;
    for (int i = 0; i < 4; ++i) v.tex[i] = f[7 + i];
    return v;
}

// Runs draw once in feedback mode into a buffer of 65536 floats; on overflow it fails the test and
// returns an empty capture.
RawCapture RunFeedback(const std::function<void()>& draw) {
    RawCapture cap;
    std::vector<GLfloat> buf(1 << 16);
    glFeedbackBuffer(static_cast<GLsizei>(buf.size()), GL_3D_COLOR_TEXTURE, buf.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    // Leaving feedback mode returns the number of floats written, or a negative value if the
    // buffer was too small.
    const GLint n = glRenderMode(GL_RENDER);
    EXPECT_GE(n, 0) << "feedback buffer overflow";
    if (n < 0) return cap;
    GLint viewport[4];
    // Decode inverts with the viewport in effect after draw has run.
    glGetIntegerv(GL_VIEWPORT, viewport);
    cap.raw.assign(buf.begin(), buf.begin() + n);
    for (GLint i = 0; i < n;) {
        const GLfloat token = buf[i++];
        if (token == GL_POLYGON_TOKEN) {
            // A polygon token carries its vertex count; all its vertices are skipped so parsing
            // stays aligned, but only the first three are kept.
            const int count = static_cast<int>(buf[i++]);
            EXPECT_EQ(count, 3) << "polygon of " << count << " vertices in feedback";
            std::array<RawVertex, 3> tri{};
            for (int k = 0; k < count; ++k, i += kVertexFloats)
                if (k < 3) tri[k] = Decode(&buf[i], viewport);
            cap.triangles.push_back(tri);
        } else if (token == GL_POINT_TOKEN) {
            cap.points.push_back(Decode(&buf[i], viewport));
            i += kVertexFloats;
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            // A reset token has the same two-vertex layout as a plain line token, so both are
            // stored alike.
            cap.lines.push_back({Decode(&buf[i], viewport), Decode(&buf[i + kVertexFloats], viewport)});
            i += 2 * kVertexFloats;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            // A pass-through token carries one float, which is skipped.
            i += 1;
        } else {
            // The size of an unknown token's data cannot be known, so parsing stops rather than
            // reading misaligned floats.
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
    }
    return cap;
}

// The texture pass supplies s and t; the normal pass's s, t and r are the normal's x, y and z.
FbVertex Merge(const RawVertex& texPass, const RawVertex& normalPass) {
    EXPECT_EQ(texPass.pos, normalPass.pos) << "the two capture passes differ";
    return FbVertex{texPass.pos, {texPass.tex[0], texPass.tex[1]}, {normalPass.tex[0], normalPass.tex[1], normalPass.tex[2]}};
}

}  // namespace

FbCapture CaptureFeedback(const std::function<void()>& draw) {
    // Every attribute changed below is restored by the glPopAttrib at the end, and the matrices by
    // their pops.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    const float E = kFeedbackExtent;
    glOrtho(-E, E, -E, E, -E, E);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Culling off lets back-facing polygons reach feedback; lighting and texture generation off
    // keep the texture coordinates exactly as sent.
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);

    const RawCapture texPass = RunFeedback(draw);

    // Second pass: texture coordinates generated from the eye-space normal,
    // which under identity model-view and without GL_NORMALIZE is the normal
    // exactly as sent. Generation only runs while a texture is enabled.
    GLuint tex = 0;
    // A complete 1x1 texture (nearest filtering, so no mipmaps are needed) is bound so that
    // texturing counts as enabled and generation takes effect.
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    const unsigned char white[4] = {255, 255, 255, 255};
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_NORMALIZE);
    glDisable(GL_RESCALE_NORMAL);
    for (GLenum coord : {GL_S, GL_T, GL_R}) glTexGeni(coord, GL_TEXTURE_GEN_MODE, GL_NORMAL_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_GEN_R);
    // An identity texture matrix passes the generated coordinates through unchanged.
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);

    const RawCapture normalPass = RunFeedback(draw);

    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glDeleteTextures(1, &tex);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();

    FbCapture cap;
    cap.raw = texPass.raw;
    // Differing counts fail the test, but the vertices the passes have in common are still merged.
    EXPECT_EQ(texPass.triangles.size(), normalPass.triangles.size());
    EXPECT_EQ(texPass.points.size(), normalPass.points.size());
    EXPECT_EQ(texPass.lines.size(), normalPass.lines.size());
    for (size_t i = 0; i < texPass.triangles.size() && i < normalPass.triangles.size(); ++i) {
        std::array<FbVertex, 3> t;
        for (int k = 0; k < 3; ++k) t[k] = Merge(texPass.triangles[i][k], normalPass.triangles[i][k]);
        cap.triangles.push_back(t);
    }
    for (size_t i = 0; i < texPass.points.size() && i < normalPass.points.size(); ++i)
        cap.points.push_back(Merge(texPass.points[i], normalPass.points[i]));
    for (size_t i = 0; i < texPass.lines.size() && i < normalPass.lines.size(); ++i)
        cap.lines.push_back({Merge(texPass.lines[i][0], normalPass.lines[i][0]),
                             Merge(texPass.lines[i][1], normalPass.lines[i][1])});
    return cap;
}

// Example: a = (A, B, C) and b = (C, B, D) share B and C, so u = A, x = B, y = C and w = D, giving
// the quad A, B, D, C, whose edges are those of both triangles minus the shared BC.
std::vector<std::array<FbVertex, 4>> QuadsFromTriangles(const std::vector<std::array<FbVertex, 3>>& tris) {
    std::vector<std::array<FbVertex, 4>> quads;
    EXPECT_EQ(tris.size() % 2, 0u) << "odd number of triangles";
    for (size_t q = 0; q + 1 < tris.size(); q += 2) {
        const auto& a = tris[q];
        const auto& b = tris[q + 1];
        auto inB = [&](const FbVertex& v) { return v == b[0] || v == b[1] || v == b[2]; };
        auto inA = [&](const FbVertex& v) { return v == a[0] || v == a[1] || v == a[2]; };
        // onlyA is the one vertex of a not in b, onlyB the one vertex of b not in a.
        int onlyA = -1, onlyB = -1, shared = 0;
        for (int k = 0; k < 3; ++k) {
            if (inB(a[k])) ++shared;
            else onlyA = k;
            if (!inA(b[k])) onlyB = k;
        }
        // Identical or unrelated triangles fail here; the pair is skipped, so fewer quads than
        // pairs are returned.
        if (shared != 2 || onlyA < 0 || onlyB < 0) {
            ADD_FAILURE() << "triangles " << q << " and " << q + 1 << " do not form a quadrilateral";
            continue;
        }
        // a rotated to (u, x, y): the quad runs u, x, w, y with w opposite u.
        const FbVertex& u = a[onlyA];
        const FbVertex& x = a[(onlyA + 1) % 3];
        const FbVertex& y = a[(onlyA + 2) % 3];
        quads.push_back({u, x, b[onlyB], y});
    }
    return quads;
}

// Tries all four starting points but never the reversed direction: if actual[k + 1] equals
// expected[k] for every k, r = 1 matches.
bool SameCycle(const std::array<FbVertex, 4>& actual, const std::array<FbVertex, 4>& expected, float tol) {
    for (int r = 0; r < 4; ++r) {
        bool all = true;
        for (int k = 0; k < 4 && all; ++k) all = Near(actual[(k + r) % 4], expected[k], tol);
        if (all) return true;
    }
    return false;
}

// Both queries run around the same draw; reading GL_QUERY_RESULT waits until each result is
// available.
SubmitCount CountSubmitted(const std::function<void()>& draw) {
    GLuint q[2];
    glGenQueries(2, q);
    glBeginQuery(GL_VERTICES_SUBMITTED_ARB, q[0]);
    glBeginQuery(GL_PRIMITIVES_GENERATED, q[1]);
    draw();
    glEndQuery(GL_PRIMITIVES_GENERATED);
    glEndQuery(GL_VERTICES_SUBMITTED_ARB);
    SubmitCount n;
    glGetQueryObjectuiv(q[0], GL_QUERY_RESULT, &n.vertices);
    glGetQueryObjectuiv(q[1], GL_QUERY_RESULT, &n.primitives);
    glDeleteQueries(2, q);
    return n;
}

}  // namespace orvane::test
