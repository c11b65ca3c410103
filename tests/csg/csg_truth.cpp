// Builds the reference images that the CSG tests compare against. Each solid's drawing procedure
// is run once in OpenGL feedback mode to recover its polygons and colour. Rays are then cast
// against those polygons in eye space to find which solid and which face should show under (union
// of A minus union of B) union C, and at what window depth. Pixels whose answer changes within the
// pixel, differs between two closeness rules, or rests on coincident surfaces are flagged and left
// out of comparisons. The file also keeps a table of procedure slots that draw Shape records,
// named test scenes, and helpers that set up a frame, render through COMPILECSG or COMPILECSGTREE
// and read back colour and depth. BindShapes must run before a bound procedure is captured or
// drawn, and the bound ShapeScene must stay alive while its procedures are used.
#define GL_GLEXT_PROTOTYPES 1
#include "csg_truth.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "orvane/geometry/primitives.h"
#include "orvane/geometry/view.h"

namespace orvane::csgtest {

namespace {

// Near and far planes of the perspective whose window depth WindowDepthSlope differentiates;
// Resolve ignores material before kNear and clamps every interval at kFar.
constexpr double kNear = 0.1, kFar = 100.0;
// Hits closer than this along a ray (world units) are one point: the
// captured vertices carry about 1e-5 of rounding.
constexpr double kSnap = 1e-4;

Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// ---- capture --------------------------------------------------------------

struct Captured {
    Mesh mesh;
    // Taken from the first vertex of the first captured polygon; stays black when the procedure
    // draws no polygon.
    uint8_t rgb[3] = {0, 0, 0};
};

// Draws the procedure into a 4096-pixel-square orthographic window covering the cube of half-side
// 64, with an identity model view, so feedback's window coordinates map linearly back to the
// procedure's own coordinates. Culling and lighting are off, so every polygon is returned
// whichever way it faces, carrying the unlit current colour. Geometry outside the cube is clipped
// away. Every state this changes is pushed and popped around the call.
Captured CaptureWithColour(ORVANEPROCEDURE p) {
    constexpr double kHalf = 64;
    constexpr int kSize = 4096;
    glPushAttrib(GL_VIEWPORT_BIT | GL_ENABLE_BIT | GL_TRANSFORM_BIT | GL_POLYGON_BIT);
    glViewport(0, 0, kSize, kSize);
    glDepthRange(0, 1);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-kHalf, kHalf, -kHalf, kHalf, -kHalf, kHalf);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Room for 2^21 floats; glRenderMode reports overflow as a negative count, which is checked
    // only after the state is restored.
    std::vector<GLfloat> buf(1 << 21);
    glFeedbackBuffer(static_cast<GLsizei>(buf.size()), GL_3D_COLOR, buf.data());
    glRenderMode(GL_FEEDBACK);
    p();
    const GLint n = glRenderMode(GL_RENDER);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    if (n < 0) throw std::runtime_error("feedback buffer too small");

    Captured c;
    bool coloured = false;
    auto world = [&](const GLfloat* v) {
        // Inverts the viewport and ortho maps: window x from 0 to 4096 becomes -64 to 64, and
        // window z from 0 to 1 becomes z from 64 to -64, because this glOrtho puts z = 64 at the
        // near end. Example: window z 0.25 gives -64 * (0.5 - 1) = 32.
        return Vec3{(v[0] / kSize * 2 - 1) * kHalf, (v[1] / kSize * 2 - 1) * kHalf, -kHalf * (2.0 * v[2] - 1)};
    };
    // Records are walked by their known sizes, so any record that is not a polygon is skipped
    // without losing alignment.
    constexpr int kVertex = 7;  // x, y, z, r, g, b, a
    for (GLint i = 0; i < n;) {
        const GLint token = static_cast<GLint>(buf[i]);
        // A polygon record holds its token, its vertex count, then that many vertices.
        if (token == GL_POLYGON_TOKEN) {
            const int count = static_cast<int>(buf[i + 1]);
            std::vector<Vec3> poly;
            for (int k = 0; k < count; ++k) {
                const GLfloat* v = &buf[i + 2 + k * kVertex];
                poly.push_back(world(v));
                if (!coloured) {
                    for (int j = 0; j < 3; ++j) c.rgb[j] = static_cast<uint8_t>(std::lround(v[3 + j] * 255));
                    coloured = true;
                }
            }
            c.mesh.polys.push_back(std::move(poly));
            i += 2 + count * kVertex;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            // A pass-through record carries one value after its token.
            i += 2;
        } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN ||
                   token == GL_COPY_PIXEL_TOKEN) {
            i += 1 + kVertex;
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            i += 1 + 2 * kVertex;
        } else {
            // An unknown token would leave the walk misaligned, so the capture stops.
            throw std::runtime_error("unknown feedback token");
        }
    }
    return c;
}

// ---- shapes and their procedures -----------------------------------------

constexpr int kSlots = 160;
// Slot k holds the Shape that kShapeProcs[k] draws; a null slot draws nothing. BindShapes refills
// the table from slot 0 on every call, so procedures bound earlier then draw the newer scene's
// shapes.
std::array<const Shape*, kSlots> g_shapes{};

// The ring points CONOTRONCO sends at one end of the solid, in its order.
std::vector<Vec3> ConeRing(const Shape& s, bool top) {
    constexpr double PI = std::numbers::pi;
    const int N = s.segments;
    const float X = static_cast<float>(s.p[0]), Y = static_cast<float>(s.p[1]);
    const float Z = static_cast<float>(s.p[2]), H = static_cast<float>(s.p[3] - s.p[2]);
    const float RIN = static_cast<float>(s.p[5]), ROUT = static_cast<float>(s.p[4]);
    // A quarter of one segment's angle. Top points sit at offsets of one half and five halves of
    // it, bottom points at zero and three, all computed with float inputs.
    const float DA = static_cast<float>((PI * 2.0 / N) / 4.0);
    std::vector<Vec3> ring;
    for (int64_t I = 0; I <= N; ++I) {
        // Dividing by N + 0.1 keeps step N of the N + 1 steps short of a full turn, but the
        // offsets carry the ring past one: for N = 16, the last bottom point lies at 16/16.1 +
        // 3/64 turns, about 1.041.
        const float ANGLE = static_cast<float>((2.0 * static_cast<double>(I) * PI) / (N + 0.1));
        const double a[2] = {top ? ANGLE + DA / 2.0 : static_cast<double>(ANGLE),
                             top ? ANGLE + 5.0 * DA / 2.0 : ANGLE + 3.0 * DA};
        // The top ring uses p[5] at height p[3]; the bottom ring uses p[4] at height p[2]. Each
        // ring gets two points per step, 2(N + 1) in all.
        const float r = top ? RIN : ROUT;
        for (double ang : a)
            ring.push_back({static_cast<float>(X + r * std::cos(ang)), static_cast<float>(Y + r * std::sin(ang)),
                            top ? Z + H : Z});
    }
    return ring;
}

// A cap over a ring, counter-clockwise seen from outside. Its edges are the
// strip's own, in the strip's order, so the solid has no cracks; the strip
// runs a little past a full turn, and so does the cap (a small wedge of it
// is covered twice).
void DrawCap(const Shape& s, bool top) {
    std::vector<Vec3> ring = ConeRing(s, top);
    // Reversed, the bottom ring winds counter-clockwise as seen from below, which is the outside
    // of a bottom cap.
    if (!top) std::reverse(ring.begin(), ring.end());
    glNormal3f(0, 0, top ? 1.0f : -1.0f);
    glBegin(GL_POLYGON);
    for (const Vec3& p : ring)
        glVertex3f(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
    glEnd();
}

void DrawShape(const Shape& s) {
    // The colour is set before any vertex, so capture reads it from the first vertex.
    glColor3ub(s.rgb[0], s.rgb[1], s.rgb[2]);
    if (s.kind == Shape::Box) {
        CUBO(0, 0, 0, static_cast<float>(s.p[0]), static_cast<float>(s.p[1]), static_cast<float>(s.p[2]),
             static_cast<float>(s.p[3]), static_cast<float>(s.p[4]), static_cast<float>(s.p[5]), 1);
        return;
    }
    CONOTRONCO(static_cast<float>(s.p[0]), static_cast<float>(s.p[1]), static_cast<float>(s.p[2]), s.segments,
               static_cast<float>(s.p[5]), static_cast<float>(s.p[4]), static_cast<float>(s.p[3] - s.p[2]));
    // An end with radius zero closes in a point and gets no cap.
    if (s.p[5] > 0) DrawCap(s, true);
    if (s.p[4] > 0) DrawCap(s, false);
}

// One procedure per slot, with the slot fixed at compile time because an ORVANEPROCEDURE is called
// without arguments.
template <int K>
void ShapeProc() {
    if (g_shapes[K]) DrawShape(*g_shapes[K]);
}

template <int... K>
constexpr std::array<ORVANEPROCEDURE, sizeof...(K)> MakeShapeProcs(std::integer_sequence<int, K...>) {
    return {&ShapeProc<K>...};
}
// Function pointers for slots 0 to kSlots - 1, all built at compile time.
constexpr auto kShapeProcs = MakeShapeProcs(std::make_integer_sequence<int, kSlots>{});

// ---- ray casting ----------------------------------------------------------

struct Tri {
    // A fan triangle: its first vertex, the two edges from it, and the whole polygon's Newell
    // normal, left unnormalised.
    Vec3 a, e1, e2, n;  // eye space; n points out of the solid
};

struct EyeSolid {
    std::vector<Tri> tris;
    bool eyeInside = false;  // behind every face's plane
    // Stays infinite, so that no ray is skipped, unless every vertex lies well in front of the
    // eye.
    double x0 = -1e30, y0 = -1e30, x1 = 1e30, y1 = 1e30;  // window box
};

struct Span {
    double front = std::numeric_limits<double>::infinity(), back = -std::numeric_limits<double>::infinity();
    double frontSlope = 0, backSlope = 0;  // window depth change per pixel of the face hit
    // The ray meets the surface more than twice at distinct points: where
    // CONOTRONCO's strip runs past a full turn it overlaps itself, and there
    // the solid's own faces disagree on where it begins or ends.
    bool ragged = false;
    // Empty unless an entry comes before the last exit; a default span, with infinite front, is
    // empty.
    bool Hit() const { return front < back; }
};

}  // namespace

// The face's plane n·p = c meets the ray at s = c / (n·dir). One pixel moves the ray's x by 2
// tan(22.5°) aspect / w and its y by 2 tan(22.5°) / h. The derivative of s along each axis, times
// the window depth derivative far·near / ((far - near) s²), gives depth change per pixel, and the
// steeper axis is returned. A 45° vertical field of view is assumed.
double WindowDepthSlope(Vec3 n, Vec3 a, Vec3 dir, int w, int h) {
    const double tanHalf = std::tan(22.5 * std::numbers::pi / 180), aspect = static_cast<double>(w) / h;
    const double nd = Dot(n, dir), c = Dot(n, a), s = c / nd;
    const double dsdu = -c * n.x / (nd * nd) * 2 * tanHalf * aspect / w;
    const double dsdv = -c * n.y / (nd * nd) * 2 * tanHalf / h;
    const double dWds = kFar * kNear / ((kFar - kNear) * s * s);
    return dWds * std::max(std::abs(dsdu), std::abs(dsdv));
}

namespace {

EyeSolid ToEye(const Mesh& m, const View& v, int w, int h) {
    EyeSolid e;
    const double tanHalf = std::tan(22.5 * std::numbers::pi / 180), aspect = static_cast<double>(w) / h;
    bool allInFront = true;
    double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
    for (const auto& poly : m.polys) {
        std::vector<Vec3> p;
        for (const Vec3& q : poly) {
            const Vec3 eye = EyeOf(v, q);
            p.push_back(eye);
            // A vertex closer than half the near distance has no usable projection, so the window
            // box is then left unbounded.
            if (eye.z > -kNear / 2) {
                allInFront = false;
            } else {
                // Perspective projection of the vertex to window pixels, with the same field of
                // view as the rays.
                const double x = (eye.x / (-eye.z * tanHalf * aspect) + 1) * w / 2;
                const double y = (eye.y / (-eye.z * tanHalf) + 1) * h / 2;
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        }
        // Newell's normal of the whole polygon, then a fan of triangles.
        Vec3 n;
        for (size_t i = 0; i < p.size(); ++i) {
            const Vec3 a = p[i], b = p[(i + 1) % p.size()];
            n.x += (a.y - b.y) * (a.z + b.z);
            n.y += (a.z - b.z) * (a.x + b.x);
            n.z += (a.x - b.x) * (a.y + b.y);
        }
        // A polygon whose Newell normal is zero has no area and adds no triangles.
        if (Dot(n, n) == 0) continue;
        for (size_t i = 1; i + 1 < p.size(); ++i) e.tris.push_back({p[0], Sub(p[i], p[0]), Sub(p[i + 1], p[0]), n});
    }
    // One pixel of margin on each side, so that rays on the box's border are not cut off.
    if (allInFront) e.x0 = x0 - 1, e.y0 = y0 - 1, e.x1 = x1 + 1, e.y1 = y1 + 1;
    e.eyeInside = !e.tris.empty();
    // With the eye at the origin and normals pointing out, n·a ≥ 0 puts the eye on the inner side
    // of a face's plane; the eye counts as inside only if that holds for every face and there is
    // at least one face.
    for (const Tri& t : e.tris) e.eyeInside = e.eyeInside && Dot(t.n, t.a) >= 0;
    return e;
}

// Where the ray from the eye along dir (eye z of dir is -1, so the ray
// parameter is the eye distance) enters the solid first and leaves it last.
Span Cast(const EyeSolid& s, Vec3 dir, double wx, double wy, int w, int h) {
    Span sp;
    // A ray outside the window box misses and returns an empty span.
    if (wx < s.x0 || wx > s.x1 || wy < s.y0 || wy > s.y1) return sp;
    double secondFront = std::numeric_limits<double>::infinity(), secondBack = -secondFront;
    for (const Tri& t : s.tris) {
        // Möller–Trumbore intersection for a ray starting at the origin, so the offset from the
        // triangle's first vertex is -a; a zero determinant means the ray runs parallel to the
        // triangle.
        const Vec3 pv = Cross(dir, t.e2);
        const double det = Dot(t.e1, pv);
        if (det == 0) continue;
        const double inv = 1 / det;
        const Vec3 tv = Sub(Vec3{}, t.a);
        const double u = Dot(tv, pv) * inv;
        if (u < 0 || u > 1) continue;
        const Vec3 qv = Cross(tv, t.e1);
        const double vv = Dot(dir, qv) * inv;
        if (vv < 0 || u + vv > 1) continue;
        const double d = Dot(t.e2, qv) * inv;
        // Hits at or behind the eye are ignored.
        if (d <= 0) continue;
        // Faces turned toward the eye are entries, and the nearest is kept; the others are exits,
        // and the farthest is kept. Any hit more than kSnap from the kept one is remembered. So a
        // ray through an edge shared by two triangles of one face, giving two hits at the same
        // distance, is not ragged.
        if (Dot(t.n, dir) < 0) {
            if (d < sp.front) {
                if (sp.front - d > kSnap) secondFront = sp.front;
                sp.front = d, sp.frontSlope = WindowDepthSlope(t.n, t.a, dir, w, h);
            } else if (d - sp.front > kSnap) {
                secondFront = std::min(secondFront, d);
            }
        } else if (d > sp.back) {
            if (d - sp.back > kSnap) secondBack = sp.back;
            sp.back = d, sp.backSlope = WindowDepthSlope(t.n, t.a, dir, w, h);
        } else if (sp.back - d > kSnap) {
            secondBack = std::max(secondBack, d);
        }
    }
    // Example: a box gives one entry and one exit and is not ragged; a second entry 0.5 farther
    // than the first makes the span ragged.
    sp.ragged = secondFront < std::numeric_limits<double>::infinity() || secondBack > -std::numeric_limits<double>::infinity();
    // From inside the solid the ray only leaves it.
    if (s.eyeInside && sp.back > 0 && !(sp.front < sp.back)) sp.front = 0;
    // An open solid (a cone without its base) that the ray enters and never
    // leaves through a face of its own: kept from there on, as the renderer
    // keeps a surface no back face of the solid lies in front of.
    if (sp.front < std::numeric_limits<double>::infinity() && !(sp.back > sp.front))
        sp.back = std::numeric_limits<double>::infinity(), sp.backSlope = 0;
    return sp;
}

// The three lists in eye space, index for index with the TruthScene lists.
struct EyeScene {
    std::vector<EyeSolid> A, B, C;
};

// The result along one ray: which solid shows (a list and an index, or None), whether it is the
// inside wall of a B cut, and its eye distance. tie marks an answer that hangs on coincident
// surfaces; uncapped marks an A solid that begins before the near plane.
struct Outcome {
    List list = List::None;
    int index = -1;
    bool wall = false;
    double s = std::numeric_limits<double>::infinity();  // eye distance
    bool tie = false, uncapped = false;
    // Distance is left out, so two rays showing the same face at different depths agree.
    bool Same(const Outcome& o) const { return list == o.list && index == o.index && wall == o.wall; }
};

// The regularised expression along one ray, with hits that `close` calls
// equal taken as one point.
template <class Close>
Outcome Resolve(const std::vector<Span>& a, const std::vector<Span>& b, const std::vector<Span>& c, Close close) {
    // Snap: every value to the smallest value of its cluster.
    std::vector<std::pair<double, double>> hits{{kNear, 0.0}};  // value, slope
    // A and B contribute both ends of every span that hits; C contributes only its nearest entry.
    for (const auto* list : {&a, &b})
        for (const Span& sp : *list)
            if (sp.Hit()) hits.push_back({sp.front, sp.frontSlope}), hits.push_back({sp.back, sp.backSlope});
    for (const Span& sp : c)
        if (sp.front < std::numeric_limits<double>::infinity()) hits.push_back({sp.front, sp.frontSlope});
    // After sorting, each value takes the representative of the previous one when the two are
    // close, so a chain collapses onto its first value. With the kSnap rule, 5.00000, 5.00005 and
    // 5.00009 all become 5.00000, although the ends are 9e-5 apart; kNear is a value too, so hits
    // just past the near plane snap onto it.
    std::sort(hits.begin(), hits.end());
    std::vector<double> vals, rep(hits.size());
    for (size_t i = 0; i < hits.size(); ++i) {
        vals.push_back(hits[i].first);
        rep[i] = (i > 0 && close(hits[i - 1], hits[i])) ? rep[i - 1] : hits[i].first;
    }
    // Every argument passed here is one of vals, so lower_bound lands on its first copy.
    auto snap = [&](double x) { return rep[std::lower_bound(vals.begin(), vals.end(), x) - vals.begin()]; };

    struct Iv {
        double f, b, rawF;
    };
    // A span that misses becomes the empty interval from 1 to 0. The others are clipped to the
    // near and far planes after snapping, and rawF keeps the unsnapped entry for the uncapped
    // test.
    auto intervals = [&](const std::vector<Span>& l) {
        std::vector<Iv> out;
        for (const Span& sp : l)
            out.push_back(sp.Hit() ? Iv{std::max(snap(sp.front), snap(kNear)), std::min(snap(sp.back), kFar), sp.front}
                                   : Iv{1, 0, 0});
        return out;
    };
    const std::vector<Iv> ia = intervals(a), ib = intervals(b);
    std::vector<double> pts{snap(kNear), kFar};
    for (const auto* l : {&ia, &ib})
        for (const Iv& iv : *l)
            if (iv.f < iv.b) pts.push_back(iv.f), pts.push_back(iv.b);
    std::sort(pts.begin(), pts.end());
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());

    Outcome o;
    // Walks the pieces between consecutive breakpoints outward from the near plane and stops at
    // the first piece that lies inside some A and inside no B; the start of that piece is the
    // visible point.
    for (size_t j = 0; j + 1 < pts.size() && pts[j] < kFar; ++j) {
        const double lo = pts[j], hi = pts[j + 1];
        bool inA = false, inB = false;
        for (const Iv& iv : ia) inA = inA || (iv.f <= lo && iv.b >= hi && iv.f < iv.b);
        for (const Iv& iv : ib) inB = inB || (iv.f <= lo && iv.b >= hi && iv.f < iv.b);
        if (!inA || inB) continue;
        o.s = lo;
        int found = 0;
        // Each A solid whose interval begins here shows its front face there.
        for (size_t i = 0; i < ia.size(); ++i)
            if (ia[i].f == lo && ia[i].b >= hi && ia[i].f < ia[i].b) {
                // An entry before the near plane means the near plane has cut that solid open.
                if (ia[i].rawF < kNear) o.uncapped = true;
                if (found++ == 0) o.list = List::A, o.index = static_cast<int>(i);
            }
        // A cut ending here whose inside was kept material just before (of
        // another A) leaves a wall on the same spot: either colour is right.
        bool keptBefore = false;
        if (j > 0)
            for (const Iv& iv : ia) keptBefore = keptBefore || (iv.f <= pts[j - 1] && iv.b >= lo && iv.f < iv.b);
        // Otherwise, a B interval ending here shows its back face as a cut wall. Example: with A
        // from 8 to 12 and B from 6 to 10, the pieces from 6 to 10 lie inside B and the piece from
        // 10 to 12 is kept. So s = 10, no A begins there, B ends there, and B's wall shows.
        for (size_t k = 0; k < ib.size(); ++k)
            if (ib[k].b == lo && ib[k].f < lo && (found == 0 || keptBefore)) {
                if (found++ == 0) o.list = List::B, o.index = static_cast<int>(k), o.wall = true;
            }
        // Anything other than exactly one surface at the visible point is a tie.
        if (found != 1) o.tie = true;
        break;
    }
    // Each C solid is unioned by its nearest entry: a nearer one replaces the A minus B answer,
    // and an equal snapped distance ties with it. Entries before the near plane, or at or past the
    // far plane, are ignored.
    for (size_t i = 0; i < c.size(); ++i) {
        if (!(c[i].front < std::numeric_limits<double>::infinity())) continue;
        const double f = snap(c[i].front);
        if (f < snap(kNear) || f >= kFar) continue;
        if (f < o.s) {
            o = Outcome{};
            o.list = List::C, o.index = static_cast<int>(i), o.s = f;
        } else if (f == o.s) {
            o.tie = true;
        }
    }
    return o;
}

Outcome Evaluate(const EyeScene& sc, double wx, double wy, int w, int h, bool tieTolerance) {
    const double tanHalf = std::tan(22.5 * std::numbers::pi / 180), aspect = static_cast<double>(w) / h;
    // The ray through window point (wx, wy), in pixels; its eye z of -1 makes the ray parameter
    // equal the eye distance.
    const Vec3 dir{(2 * wx / w - 1) * tanHalf * aspect, (2 * wy / h - 1) * tanHalf, -1};
    std::vector<Span> a, b, c;
    for (const auto& s : sc.A) a.push_back(Cast(s, dir, wx, wy, w, h));
    for (const auto& s : sc.B) b.push_back(Cast(s, dir, wx, wy, w, h));
    for (const auto& s : sc.C) c.push_back(Cast(s, dir, wx, wy, w, h));
    bool ragged = false;
    for (const auto* l : {&a, &b})
        for (const Span& sp : *l) ragged = ragged || (sp.Hit() && sp.ragged);
    using Hit = std::pair<double, double>;
    // Two closeness rules. The tolerant one treats hits as equal when their window depths differ
    // by less than kDepthTie plus a sixteenth of the steeper face's slope; the strict one does so
    // when their distances differ by less than kSnap.
    Outcome o = tieTolerance ? Resolve(a, b, c,
                                       [](const Hit& p, const Hit& q) {
                                           return std::abs(WindowDepthAt(p.first) - WindowDepthAt(q.first)) <
                                                  kDepthTie + std::max(p.second, q.second) / 16;
                                       })
                             : Resolve(a, b, c, [](const Hit& p, const Hit& q) { return q.first - p.first < kSnap; });
    // Any ragged A or B span that hits makes the answer a tie.
    o.tie = o.tie || ragged;
    return o;
}

// The clear depth, 1, where nothing shows.
double DepthOf(const Outcome& o) { return o.list == List::None ? 1.0 : WindowDepthAt(o.s); }

const std::vector<TruthSolid>& ListOf(const TruthScene& s, List l) {
    // A static empty list answers List::None, so indexing stays well-defined for every List value.
    static const std::vector<TruthSolid> none;
    return l == List::A ? s.A : l == List::B ? s.B : l == List::C ? s.C : none;
}

const char* Name(List l) { return l == List::A ? "A" : l == List::B ? "B" : l == List::C ? "C" : "clear"; }

}  // namespace

// The mesh alone; the captured colour is dropped.
Mesh CaptureMesh(ORVANEPROCEDURE p) { return CaptureWithColour(p).mesh; }

// p holds x0, y0, z0, x1, y1, z1 in that order, the order in which DrawShape passes them to CUBO.
Shape BoxShape(double x0, double y0, double z0, double x1, double y1, double z1) {
    Shape s;
    s.kind = Shape::Box;
    const double p[6] = {x0, y0, z0, x1, y1, z1};
    std::copy(p, p + 6, s.p);
    return s;
}

// p holds the centre's x and y, the bottom and top heights, then the bottom and top radii;
// DrawShape gives CONOTRONCO the top radius first and the height z1 - z0.
Shape ConeShape(double x, double y, double z0, double z1, double r0, double r1, int segments) {
    Shape s;
    s.kind = Shape::Cone;
    const double p[6] = {x, y, z0, z1, r0, r1};
    std::copy(p, p + 6, s.p);
    s.segments = segments;
    return s;
}

// A solids are red-dominant, B green and C blue, each with 20 + 6i in a second channel. Each list
// leaves a different channel at zero, so no two lists share a colour, and colours within a list
// stay distinct up to 40 shapes (i = 39 gives 254).
void PaintDistinct(ShapeScene& s) {
    auto paint = [](std::vector<Shape>& l, int big, int mid) {
        for (size_t i = 0; i < l.size(); ++i) {
            l[i].rgb[0] = l[i].rgb[1] = l[i].rgb[2] = 0;
            l[i].rgb[big] = 230;
            l[i].rgb[mid] = static_cast<uint8_t>(20 + 6 * i);
        }
    };
    paint(s.A, 0, 1);
    paint(s.B, 1, 2);
    paint(s.C, 2, 0);
}

// Slots are taken in the order A, B, C from slot 0, so all three lists together may hold at most
// kSlots shapes.
ShapeProcs BindShapes(const ShapeScene& s) {
    ShapeProcs p;
    int k = 0;
    auto bind = [&](const std::vector<Shape>& l, std::vector<ORVANEPROCEDURE>& out) {
        for (const Shape& sh : l) {
            if (k >= kSlots) throw std::runtime_error("scene has more shapes than procedure slots");
            g_shapes[k] = &sh;
            out.push_back(kShapeProcs[k++]);
        }
    };
    bind(s.A, p.A);
    bind(s.B, p.B);
    bind(s.C, p.C);
    return p;
}

// Each procedure is captured on its own, list by list, so a solid's index matches its procedure's
// position.
TruthScene Capture(std::span<const ORVANEPROCEDURE> A, std::span<const ORVANEPROCEDURE> B,
                   std::span<const ORVANEPROCEDURE> C) {
    TruthScene t;
    auto take = [](std::span<const ORVANEPROCEDURE> l, std::vector<TruthSolid>& out) {
        for (ORVANEPROCEDURE p : l) {
            Captured c = CaptureWithColour(p);
            TruthSolid s;
            s.mesh = std::move(c.mesh);
            std::copy(c.rgb, c.rgb + 3, s.rgb);
            out.push_back(std::move(s));
        }
    };
    take(A, t.A);
    take(B, t.B);
    take(C, t.C);
    return t;
}

// The bound procedures read the scene's Shapes only during this call.
TruthScene Capture(const ShapeScene& s) {
    const ShapeProcs p = BindShapes(s);
    return Capture(p.A, p.B, p.C);
}

Truth TrueCsg(int w, int h, const TruthScene& s, const View& v) {
    EyeScene sc;
    for (const auto& x : s.A) sc.A.push_back(ToEye(x.mesh, v, w, h));
    for (const auto& x : s.B) sc.B.push_back(ToEye(x.mesh, v, w, h));
    for (const auto& x : s.C) sc.C.push_back(ToEye(x.mesh, v, w, h));
    // Pixel corners, shared by neighbours.
    std::vector<Outcome> corners(static_cast<size_t>(w + 1) * (h + 1));
    for (int y = 0; y <= h; ++y)
        for (int x = 0; x <= w; ++x) corners[static_cast<size_t>(y) * (w + 1) + x] = Evaluate(sc, x, y, w, h, false);
    Truth t;
    t.w = w;
    t.h = h;
    t.px.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Outcome o = Evaluate(sc, x + 0.5, y + 0.5, w, h, false);
            TruthPixel& p = t.px[static_cast<size_t>(y) * w + x];
            p.list = o.list;
            p.index = o.index;
            p.wall = o.wall;
            p.depth = DepthOf(o);
            p.uncapped = o.uncapped;
            // Flagged when the centre ties or when the tolerant rule shows a different face than
            // the strict one.
            p.flagged = o.tie || !o.Same(Evaluate(sc, x + 0.5, y + 0.5, w, h, true));
            for (int dy = 0; dy <= 1; ++dy)
                for (int dx = 0; dx <= 1; ++dx) {
                    // A corner that shows something else, or ties, flags the pixel. The other
                    // corners bound the depth slope: the depth change to the corner divided by its
                    // distance of √0.5 pixels from the centre. Example: a corner 2e-6 off gives a
                    // slope of about 2.83e-6.
                    const Outcome& c = corners[static_cast<size_t>(y + dy) * (w + 1) + x + dx];
                    if (!c.Same(o) || c.tie)
                        p.flagged = true;
                    else
                        p.slope = std::max(p.slope, std::abs(DepthOf(c) - p.depth) / std::sqrt(0.5));
                }
        }
    return t;
}

TruthComparison CompareWithTruth(const Truth& t, const TruthScene& s, const Image& img) {
    TruthComparison c;
    for (int y = 0; y < t.h; ++y)
        for (int x = 0; x < t.w; ++x) {
            const size_t i = static_cast<size_t>(y) * t.w + x;
            const TruthPixel& p = t.px[i];
            ++c.pixels;
            // Uncapped pixels count as flagged too, and neither kind is checked.
            if (p.uncapped) ++c.uncapped;
            if (p.flagged || p.uncapped) {
                ++c.flagged;
                continue;
            }
            // Indexed by the List value, None included.
            ++c.shown[static_cast<int>(p.list)];
            uint8_t want[3] = {0, 0, 0};
            if (p.list != List::None) {
                const uint8_t* rgb = ListOf(s, p.list)[p.index].rgb;
                std::copy(rgb, rgb + 3, want);
            }
            const uint8_t* got = &img.rgba[i * 4];
            bool colourBad = false;
            // Each channel may be off by one; black is expected where nothing shows.
            for (int k = 0; k < 3; ++k) colourBad = colourBad || std::abs(int(got[k]) - int(want[k])) > 1;
            // Depth matters where something is shown: the other paths leave a
            // kept solid's back face behind a cut that passes right through.
            const bool depthBad =
                p.list != List::None && std::abs(img.depth[i] - p.depth) > 1e-6 + p.slope / 32;
            if (colourBad) ++c.wrongColour;
            if (depthBad) ++c.wrongDepth;
            if (colourBad || depthBad) {
                // Only the first wrong pixel is described; later ones are only counted.
                if (c.wrong++ == 0) {
                    std::ostringstream m;
                    m << "pixel (" << x << ", " << y << "): expected " << Name(p.list) << p.index
                      << (p.wall ? " wall" : "") << " at depth " << p.depth << ", got rgb " << int(got[0]) << ","
                      << int(got[1]) << "," << int(got[2]) << " at depth " << img.depth[i];
                    c.firstWrong = m.str();
                }
            }
        }
    return c;
}

std::vector<TruthCase> TruthCases() {
    std::vector<TruthCase> cases;
    const Shape block = BoxShape(-2, -2, -2, 2, 2, 0);  // top face at z = 0
    const Shape ground = BoxShape(-5, -5, -3.5, 5, 5, -3);
    // Every case is painted by PaintDistinct; walls and olderPathsWrong default to true.
    auto add = [&](std::string name, ShapeScene s, View v, bool walls = true, bool olderPathsWrong = true) {
        PaintDistinct(s);
        cases.push_back({std::move(name), std::move(s), v, walls, olderPathsWrong});
    };
    // Views: rotZ turns the scene about its z axis, rotX = -90 + elevation.
    add("through hole: cylinder minus a thinner one of the same height",
        {{ConeShape(0, 0, -1, 1, 2, 2)}, {ConeShape(0, 0, -1, 1, 1, 1)}, {ground}}, View{9, -35, 0, 0, 0, 15});
    add("box minus a box flush with its top", {{block}, {BoxShape(-1, -0.5, -1, 1, 0.5, 0)}, {ground}},
        View{8, -50, 0, 0, 0, 20});
    add("notch flush with a side", {{block}, {BoxShape(1, -0.5, -1, 2, 0.5, 0)}, {ground}},
        View{8, -55, 0, 0, 0, -60});
    add("cut touching the top from outside: unchanged", {{block}, {BoxShape(-1, -1, 0, 1, 1, 1)}, {ground}},
        View{8, -55, 0, 0, 0, 30}, false);
    add("cut touching a side from outside: unchanged", {{block}, {BoxShape(2, -1, -1.5, 3, 1, -0.5)}, {ground}},
        View{8, -60, 0, 0, 0, 60}, false, false);
    add("two overlapping cuts with coplanar faces",
        {{block}, {BoxShape(-1.5, -1, -1, 0.5, 1, 0), BoxShape(-0.5, -1, -1.5, 1.5, 1, 0)}, {ground}},
        View{8, -50, 0, 0, 0, 25});
    add("eye inside a cut, head-on", {{block}, {BoxShape(-0.3, -0.3, -1, 0.3, 0.3, 1)}, {ground}}, View{0.8, 0, 0});
    add("eye inside a cut, turned", {{block}, {BoxShape(-0.6, -0.6, -1, 0.6, 0.6, 1)}, {ground}},
        View{0.8, -25, 0, 0, 0, 40});
    add("near plane through a cut", {{block}, {BoxShape(-0.3, -0.3, -1, 0.3, 0.3, 1)}, {ground}}, View{1.05, 0, 0});
    add("cut reaching beyond the far plane",
        {{BoxShape(-20, -20, -2, 20, 20, 0)}, {BoxShape(-6, -6, -12, 6, 6, 0.5)}, {BoxShape(-50, -50, -3.5, 50, 50, -3)}},
        View{96, -12, 0, 0, 0, 20}, false);
    add("kept solid behind a window in another",
        {{BoxShape(-3, -0.25, 0, 3, 0.25, 3), BoxShape(-1, 2, 0, 1, 4, 4)},
         {BoxShape(-0.75, -1, 1, 0.75, 1, 2)},
         {BoxShape(-6, -6, -0.5, 6, 6, 0)}},
        View{10, -80, 0, 0, -1.5, 0}, false);
    {
        ShapeScene s{{BoxShape(-2, -2, -6, 2, 2, 0)}, {}, {}};
        // The cuts narrow from half-width 1 to 0.4, and each overlaps the next by 0.2 in z.
        // Together they form one tunnel from above the block's top at 0 down to -5.5, half a unit
        // above its floor; counting k down from 4 lists the deepest cut first.
        const double half[5] = {1.0, 0.85, 0.7, 0.55, 0.4};
        const double z[5][2] = {{-1, 1}, {-2.2, -0.8}, {-3.4, -2.0}, {-4.6, -3.2}, {-5.5, -4.4}};
        for (int k = 4; k >= 0; --k) s.B.push_back(BoxShape(-half[k], -half[k], z[k][0], half[k], half[k], z[k][1]));
        add("five cuts chained along the view, farthest listed first", s, View{9, -8, 0, 0, 0, 10});
    }
    return cases;
}

ShapeScene GridScene(uint32_t seed) {
    // The same seed gives the same scene; every drawn value is a multiple of 0.5.
    std::mt19937 rng(seed);
    auto grid = [&](int lo, int hi) { return 0.5 * std::uniform_int_distribution<int>(lo, hi)(rng); };
    ShapeScene s;
    s.C.push_back(BoxShape(-5, -5, -3, 5, 5, -2.5));
    for (int i = 0; i < 3; ++i) {
        const double x = grid(-6, 2), y = grid(-6, 2), z = grid(-4, 0);
        s.A.push_back(BoxShape(x, y, z, x + grid(2, 6), y + grid(2, 6), z + grid(2, 5)));
    }
    for (int k = 0; k < 7; ++k) {
        // Cuts cycle over the three kept boxes, their corners placed from half a unit before to
        // two units past that box's lower corner.
        const Shape& a = s.A[k % 3];
        // Corners on the grid near the kept block, so that faces are often shared.
        const double x = a.p[0] + grid(-1, 4), y = a.p[1] + grid(-1, 4), z = a.p[2] + grid(-1, 4);
        // k = 2 and k = 5 make 16-segment cones. At k = 5 both radii match; at k = 2 the top
        // radius may be 0, which closes the top in a point with no cap.
        if (k % 3 == 2) {
            const double r = grid(1, 3);
            s.B.push_back(ConeShape(x, y, z, z + grid(1, 4), r, k % 2 ? r : grid(0, 2), 16));
        } else {
            s.B.push_back(BoxShape(x, y, z, x + grid(1, 4), y + grid(1, 4), z + grid(1, 4)));
        }
    }
    PaintDistinct(s);
    return s;
}

namespace {

// The stencil mask is opened before the clear, since a clear touches only bits the mask allows.
// The view is applied as a translation followed by turns about x, y and z, so a vertex is turned
// about z first and moved last.
void BeginShapesFrame(const View& v) {
    OPENGL_INIT(100, 0, 0, 0, 0);
    SETGLREFRACTIVE();
    SETGLFILL();
    glLineWidth(1);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_STENCIL_TEST);
    glStencilMask(~0u);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glTranslatef(static_cast<float>(v.tx), static_cast<float>(v.ty), static_cast<float>(-v.dist));
    glRotatef(static_cast<float>(v.rotX), 1, 0, 0);
    glRotatef(static_cast<float>(v.rotY), 0, 1, 0);
    glRotatef(static_cast<float>(v.rotZ), 0, 0, 1);
}

Image EndShapesFrame(const test::HeadlessGL& gl) {
    // Drawing completes before colour and depth are read back from the headless context.
    glFinish();
    Image img;
    img.w = gl.width();
    img.h = gl.height();
    img.rgba = gl.ReadRGBA();
    img.depth = gl.ReadDepth();
    return img;
}

}  // namespace

// Each procedure's box is its captured extent grown by 1e-3 on every side and stored as floats; a
// procedure that draws nothing gets the inverted box from 1e30 to -1e30.
BoundedProcs WithBounds(const ShapeProcs& p) {
    auto bound = [](const std::vector<ORVANEPROCEDURE>& l) {
        std::vector<CSGSOLID> out;
        for (ORVANEPROCEDURE proc : l) {
            double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
            for (const auto& poly : CaptureMesh(proc).polys)
                for (const Vec3& v : poly) {
                    const double c[3] = {v.x, v.y, v.z};
                    for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], c[i] - 1e-3), hi[i] = std::max(hi[i], c[i] + 1e-3);
                }
            out.push_back({proc, {static_cast<float>(lo[0]), static_cast<float>(lo[1]), static_cast<float>(lo[2]),
                                  static_cast<float>(hi[0]), static_cast<float>(hi[1]), static_cast<float>(hi[2])}});
        }
        return out;
    };
    return {bound(p.A), bound(p.B), bound(p.C)};
}

Image RenderBounded(const test::HeadlessGL& gl, const BoundedProcs& p, const View& v, CsgPath path, Entry entry) {
    BeginShapesFrame(v);
    // Entry::Path passes the path explicitly; any other entry uses the overload without it.
    if (entry == Entry::Path)
        COMPILECSG(p.A, p.B, p.C, path);
    else
        COMPILECSG(p.A, p.B, p.C);
    return EndShapesFrame(gl);
}

Image RenderShapes(const test::HeadlessGL& gl, const ShapeProcs& p, const View& v, CsgPath path, Entry entry) {
    BeginShapesFrame(v);
    if (entry == Entry::Path)
        COMPILECSG(p.A, p.B, p.C, path);
    else if (entry == Entry::SwitchesSpan)
        COMPILECSG(p.A, p.B, p.C);
    else
        COMPILECSG(p.A.data(), static_cast<int32_t>(p.A.size()) - 1, p.B.data(), static_cast<int32_t>(p.B.size()) - 1,
                   p.C.data(), static_cast<int32_t>(p.C.size()) - 1);
    return EndShapesFrame(gl);
}

Image RenderTree(const test::HeadlessGL& gl, const CsgTree& tree, const View& v, CsgTreeStatus* status,
                 std::string* why) {
    BeginShapesFrame(v);
    const CsgTreeStatus s = COMPILECSGTREE(tree, why);
    // The status is written only when a place for it is given; why is handed to COMPILECSGTREE
    // unchanged.
    if (status) *status = s;
    return EndShapesFrame(gl);
}

}  // namespace orvane::csgtest
