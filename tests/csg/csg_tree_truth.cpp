/*
 * Builds CSG test cases from polygon meshes and computes, by ray casting on the CPU, the image a
 * correct CSG renderer should draw for them, so that a rendered image can be checked pixel by
 * pixel. The shape builders produce float-rounded polygon meshes that are registered as tree
 * leaves with a GL draw procedure and combined into union, intersection and difference nodes that
 * index a shared children array. CaptureTree runs each leaf's procedure through Capture and stores
 * the result. TrueTree then turns those meshes into eye space and casts a ray through every pixel
 * centre and corner. Each ray walks its sorted surface crossings, updating per-leaf winding and
 * re-evaluating the tree, and pixels whose answer could change with small perturbations are
 * flagged. CompareTreeWithTruth checks colour and depth on the unflagged pixels, and TreeCases and
 * RandomTreeCase supply the fixed and seeded cases.
 */
#include "csg_tree_truth.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <utility>

namespace orvane::csgtest {

namespace {

// OPENGL_INIT's planes and field of view.
constexpr double kNear = 0.1, kFar = 100.0, kFovY = 45.0;

// Plain double arithmetic; Cross follows the right-hand rule, so Cross({1,0,0}, {0,1,0}) is
// {0,0,1}.
Vec3 Add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Scale(double k, Vec3 a) { return {k * a.x, k * a.y, k * a.z}; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Rounds each coordinate to float precision while keeping doubles, so meshes hold only
// float-representable values and anything reading them as float sees exactly the same points.
Vec3 ToFloat(Vec3 p) { return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)}; }

// Newell's normal: right-handed for a counter-clockwise polygon, and sound
// for one a little off its plane.
Vec3 Newell(const std::vector<Vec3>& p) {
    Vec3 n;
    // Each edge adds the doubled signed area of its projection onto the three coordinate planes,
    // so the result's length is twice the polygon's area and a degenerate polygon gives zero.
    // Example: the unit square (0,0,0),(1,0,0),(1,1,0),(0,1,0) only gains from its third edge,
    // (1-0)*(1+1) = 2, giving n = (0,0,2).
    for (size_t i = 0; i < p.size(); ++i) {
        const Vec3 a = p[i], b = p[(i + 1) % p.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

// Turns p about an axis through the origin by angleDeg degrees, counter-clockwise when looking
// down the axis towards the origin.
Vec3 Rotate(Vec3 p, double angleDeg, Vec3 axis) {
    const double len = std::sqrt(Dot(axis, axis));
    // A zero axis cannot be normalised, so it, like a zero angle, leaves the point unchanged.
    if (angleDeg == 0 || len == 0) return p;
    const Vec3 k = Scale(1 / len, axis);
    const double a = angleDeg * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
    // Rodrigues' formula with the unit axis k: p cos a + (k x p) sin a + k (k.p)(1 - cos a).
    // Example: p = (1,0,0) turned 90 degrees about z gives c = 0, s = 1 and the result (0,1,0).
    return Add(Add(Scale(c, p), Scale(s, Cross(k, p))), Scale(Dot(k, p) * (1 - c), k));
}

// ---- shapes -----------------------------------------------------------------

double Turn(Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// A counter-clockwise simple outline as convex pieces: itself when convex,
// else triangles by ear clipping.
std::vector<std::vector<Vec2>> ConvexPieces(const std::vector<Vec2>& p) {
    const size_t n = p.size();
    bool convex = true;
    // Straight corners (Turn of zero) still count as convex. A clockwise outline turns right at
    // every corner, fails here, and then finds no ear below, so it throws.
    for (size_t i = 0; i < n; ++i) convex = convex && Turn(p[(i + n - 1) % n], p[i], p[(i + 1) % n]) >= 0;
    if (convex) return {p};
    std::vector<std::vector<Vec2>> out;
    // idx holds the corners not yet clipped off, in outline order.
    std::vector<size_t> idx(n);
    for (size_t i = 0; i < n; ++i) idx[i] = i;
    while (idx.size() > 3) {
        const size_t m = idx.size();
        bool clipped = false;
        // Looks for the first ear: a corner turning strictly left whose triangle holds no other
        // remaining corner. A corner lying on the triangle's boundary counts as inside and blocks
        // the ear.
        for (size_t k = 0; k < m && !clipped; ++k) {
            const size_t a = idx[(k + m - 1) % m], b = idx[k], c = idx[(k + 1) % m];
            // Reflex and straight corners can never be ears.
            if (Turn(p[a], p[b], p[c]) <= 0) continue;
            bool empty = true;
            for (size_t j : idx) {
                if (j == a || j == b || j == c) continue;
                const Vec2 q = p[j];
                if (Turn(p[a], p[b], q) >= 0 && Turn(p[b], p[c], q) >= 0 && Turn(p[c], p[a], q) >= 0) empty = false;
            }
            if (!empty) continue;
            out.push_back({p[a], p[b], p[c]});
            // Removing the ear tip leaves a smaller simple outline; setting clipped ends the scan
            // so the next one starts again from the first remaining corner. An outline of n
            // corners yields n - 2 triangles, e.g. 8 for a five-pointed star's 10 corners.
            idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(k));
            clipped = true;
        }
        // No ear among the remaining corners means the outline crosses itself or runs clockwise.
        if (!clipped) throw std::invalid_argument("outline is not simple and counter-clockwise");
    }
    // The three corners left close the outline as the final triangle.
    out.push_back({p[idx[0]], p[idx[1]], p[idx[2]]});
    return out;
}

// The solid between outline `lo` at z0 and `hi` at z1 (as many points, both
// counter-clockwise): side quads, and caps unless that end is a point.
TreeShape Loft(const std::vector<Vec2>& lo, double z0, const std::vector<Vec2>& hi, double z1, bool loPoint,
               bool hiPoint) {
    // Shoelace sum, twice the signed area, taken over hi unless hi is a point, in which case lo is
    // used because a point outline has zero area. Both outlines must have the same number of
    // points for this and the side loop to index them alike.
    double area = 0;
    for (size_t i = 0; i < hi.size(); ++i) {
        const Vec2 a = (hiPoint ? lo : hi)[i], b = (hiPoint ? lo : hi)[(i + 1) % hi.size()];
        area += a.x * b.y - a.y * b.x;
    }
    // The negated comparisons also reject a NaN area or height.
    if (!(area > 0) || !(z1 > z0)) throw std::invalid_argument("outline not counter-clockwise, or z1 <= z0");
    // Lifts a 2D outline point to height z and rounds it to float.
    auto at = [](Vec2 p, double z) { return ToFloat({p.x, p.y, z}); };
    TreeShape s;
    const size_t n = lo.size();
    // One side face per outline edge i to j. Going lo[i], lo[j], hi[j], hi[i] turns its Newell
    // normal outward: for an edge running in +x along a counter-clockwise outline's bottom side,
    // the normal comes out as (0,-1,0). A point end collapses the quad to a triangle meeting at
    // the apex.
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        if (loPoint)
            s.polys.push_back({at(lo[0], z0), at(hi[j], z1), at(hi[i], z1)});
        else if (hiPoint)
            s.polys.push_back({at(lo[i], z0), at(lo[j], z0), at(hi[0], z1)});
        else
            s.polys.push_back({at(lo[i], z0), at(lo[j], z0), at(hi[j], z1), at(hi[i], z1)});
    }
    // The top cap keeps the outline's counter-clockwise order, so its normal is +z, out of the
    // solid. Non-convex outlines are split because each polygon is drawn as one GL_POLYGON.
    if (!hiPoint)
        for (const auto& piece : ConvexPieces(hi)) {
            std::vector<Vec3> poly;
            for (const Vec2& q : piece) poly.push_back(at(q, z1));
            s.polys.push_back(std::move(poly));
        }
    // The bottom cap is walked in reverse so its normal is -z, also out of the solid.
    if (!loPoint)
        for (const auto& piece : ConvexPieces(lo)) {
            std::vector<Vec3> poly;
            for (auto q = piece.rbegin(); q != piece.rend(); ++q) poly.push_back(at(*q, z0));
            s.polys.push_back(std::move(poly));
        }
    return s;
}

// Places segments points counter-clockwise, starting at (cx + r, cy). Example: r = 1 and 4
// segments give about (1,0), (0,1), (-1,0), (0,-1); r = 0 puts every point on the centre.
std::vector<Vec2> Circle(double cx, double cy, double r, int segments) {
    std::vector<Vec2> ring;
    for (int i = 0; i < segments; ++i) {
        const double a = 2 * std::numbers::pi * i / segments;
        ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return ring;
}

// ---- tree shape ---------------------------------------------------------------

// Reachable nodes, children before parents; throws where COMPILECSGTREE
// would answer BadTree.
std::vector<uint32_t> PostOrder(const std::vector<CsgNode>& nodes, const std::vector<uint32_t>& children, uint32_t root,
                                size_t leaves) {
    // The depth-first walk recurses once per level, so its stack depth follows the tree's depth.
    if (root >= nodes.size()) throw std::invalid_argument("root out of range");
    // state[n] marks nodes on the current path so that a cycle is caught.
    std::vector<uint8_t> state(nodes.size(), 0);  // 1: on the path, 2: done
    std::vector<uint32_t> order;
    auto visit = [&](auto& self, uint32_t n) -> void {
        // A finished node reached again through another parent is skipped, so shared subtrees are
        // allowed and each reachable node appears in the order only once.
        if (state[n] == 2) return;
        if (state[n] == 1) throw std::invalid_argument("node " + std::to_string(n) + " is its own descendant");
        state[n] = 1;
        const CsgNode& node = nodes[n];
        if (node.op == CsgOp::Leaf) {
            // A leaf node's first field indexes the leaves array, not the children array.
            if (node.first >= leaves) throw std::invalid_argument("leaf index out of range");
        } else {
            if (node.count == 0) throw std::invalid_argument("operation without children");
            // The sum is widened to 64 bits so a huge first plus count cannot wrap past the size
            // check.
            if (uint64_t{node.first} + node.count > children.size())
                throw std::invalid_argument("children out of range");
            for (uint32_t k = 0; k < node.count; ++k) {
                const uint32_t c = children[node.first + k];
                if (c >= nodes.size()) throw std::invalid_argument("child out of range");
                self(self, c);
            }
        }
        state[n] = 2;
        // Each node is pushed after all its children, so walking the order front to back evaluates
        // every child before its parent and ends at the root.
        order.push_back(n);
    };
    visit(visit, root);
    return order;
}

// ---- capture --------------------------------------------------------------------

// The leaf Capture's procedure stands for while it runs.
const CsgLeaf* g_capturing = nullptr;
// A procedure pointer cannot carry the leaf, so g_capturing must point at it for as long as
// Capture may call this.
void DrawCapturing() { g_capturing->draw(g_capturing->arg); }

// ---- ray casting ----------------------------------------------------------------

struct Camera {
    int w, h;
    // With kFovY = 45, tanHalf = tan(22.5 degrees), about 0.414; aspect is width over height.
    double tanHalf, aspect;
    explicit Camera(int w_, int h_)
        : w(w_), h(h_), tanHalf(std::tan(kFovY / 2 * std::numbers::pi / 180)), aspect(static_cast<double>(w_) / h_) {}
    // Eye-space direction through window position (x, y); its eye z is -1, so
    // the ray parameter is the eye distance.
    Vec3 Ray(double x, double y) const { return {(2 * x / w - 1) * tanHalf * aspect, (2 * y / h - 1) * tanHalf, -1}; }
    // The inverse of Ray, dividing by the eye distance -p.z, which must be positive. Example: w =
    // 100 and the point (0, 0, -5) give x = 50; a point at x = 5 * tanHalf * aspect, the frustum's
    // right edge at that distance, gives x = 100.
    void ToWindow(Vec3 p, double& x, double& y) const {
        x = (p.x / (-p.z * tanHalf * aspect) + 1) * w / 2;
        y = (p.y / (-p.z * tanHalf) + 1) * h / 2;
    }
};

// Axis-aligned window rectangle used to skip rays that cannot hit a polygon or leaf.
struct WindowBox {
    bool bounded = false;  // else the projection is unbounded (something at or behind the eye)
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // An unbounded box never rules a ray out.
    bool Misses(double x, double y) const { return bounded && (x < x0 || x > x1 || y < y0 || y > y1); }
};

// Projects every eye-space point and takes their extent in window pixels.
WindowBox BoxOf(const std::vector<Vec3>& eyePoints, const Camera& cam) {
    WindowBox b;
    b.x0 = b.y0 = std::numeric_limits<double>::infinity();
    b.x1 = b.y1 = -b.x0;
    for (const Vec3& p : eyePoints) {
        // A point behind the eye or nearer than half the near distance would project to a huge or
        // mirrored position, so the whole box becomes unbounded instead.
        if (p.z > -kNear / 2) return WindowBox{};
        double x, y;
        cam.ToWindow(p, x, y);
        // A one-pixel margin on each side keeps rounding from culling a ray that grazes an edge.
        b.x0 = std::min(b.x0, x - 1), b.x1 = std::max(b.x1, x + 1);
        b.y0 = std::min(b.y0, y - 1), b.y1 = std::max(b.y1, y + 1);
    }
    // With no points at all the box stays bounded with x0 at +infinity, so Misses is true
    // everywhere and an empty leaf is always skipped.
    b.bounded = true;
    return b;
}

// One polygon moved into eye space, with what the ray test needs precomputed.
struct EyePoly {
    std::vector<Vec3> p;     // eye space
    std::vector<Vec3> edge;  // p[i] x p[i+1]: the normal of the plane through the eye and that edge
    // centre is the vertex average, used only as a point on the polygon's plane.
    Vec3 n, centre;          // n out of the solid
    WindowBox box;
};

// A leaf's non-degenerate polygons and the box around all of their points.
struct EyeLeaf {
    std::vector<EyePoly> polys;
    WindowBox box;
};

// Everything the walkers read and none of them write: the camera, eye-space leaves, a copy of the
// tree and its post order.
struct Prepared {
    Camera cam;
    std::vector<EyeLeaf> leaves;
    std::vector<CsgNode> nodes;
    std::vector<uint32_t> children;
    std::vector<uint32_t> order;
    uint32_t root = 0;
};

// Builds the per-view data once; all threads share it read-only afterwards.
Prepared Prepare(int w, int h, const TruthTree& t, const View& v) {
    // PostOrder validates the tree, so a bad tree throws before any geometry is transformed.
    Prepared pr{Camera(w, h), {}, t.nodes, t.children, PostOrder(t.nodes, t.children, t.root, t.leaves.size()), t.root};
    for (const TruthSolid& leaf : t.leaves) {
        EyeLeaf el;
        std::vector<Vec3> all;
        for (const auto& poly : leaf.mesh.polys) {
            EyePoly ep;
            // EyeOf places each vertex in eye space for this view.
            for (const Vec3& q : poly) ep.p.push_back(EyeOf(v, q));
            ep.n = Newell(ep.p);
            // A zero Newell normal means no area: such a polygon has no plane to intersect and is
            // dropped.
            if (Dot(ep.n, ep.n) == 0) continue;
            for (size_t i = 0; i < ep.p.size(); ++i) {
                // The cross product of two eye-space vertex positions is the normal of the plane
                // through the eye and that edge; a ray lies within a convex polygon exactly when
                // it is on the same side of all these planes.
                ep.edge.push_back(Cross(ep.p[i], ep.p[(i + 1) % ep.p.size()]));
                ep.centre = Add(ep.centre, ep.p[i]);
            }
            ep.centre = Scale(1.0 / ep.p.size(), ep.centre);
            ep.box = BoxOf(ep.p, pr.cam);
            all.insert(all.end(), ep.p.begin(), ep.p.end());
            el.polys.push_back(std::move(ep));
        }
        // The leaf box covers only the polygons kept above.
        el.box = BoxOf(all, pr.cam);
        pr.leaves.push_back(std::move(el));
    }
    return pr;
}

// Which side of the plane through the eye and edge (a, b) the ray passes.
// On the plane itself, as if the ray were turned a little along a fixed
// direction, then by the edge's direction: both polygons of a shared edge
// get opposite answers from the same numbers, so a ray through the edge
// meets exactly one of them.
bool Positive(Vec3 dir, Vec3 c, Vec3 a, Vec3 b) {
    constexpr Vec3 kTurn{0.5772156649015329, 0.3183098861837907, 0.1415926535897932};
    // The sign of dir . c says which side of the edge's plane the ray passes.
    double e = Dot(dir, c);
    // kTurn is a fixed direction used only to break exact ties.
    if (e == 0) e = Dot(kTurn, c);
    // Reached only when the plane contains both the ray and kTurn. The neighbouring polygon walks
    // the shared edge from b to a, so its c is the negation and this comparison is reversed too,
    // giving it the opposite answer at every step.
    if (e == 0) return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
    return e > 0;
}

// One place where the ray passes through a leaf's surface.
struct Crossing {
    double s, depth, slope;  // eye distance, window depth, window depth change per pixel
    int leaf;
    int delta;  // +1 facing the eye, -1 facing away
};

// The surface one ray shows. leaf -1 with depth 1.0 means nothing shows; depth and slope are
// ignored by Same.
struct Outcome {
    int leaf = -1;
    bool back = false;
    double depth = 1.0, slope = 0;
    // Set when the tree's result already holds at the ray's start, where a rasteriser draws no
    // surface at all.
    bool uncapped = false;
    // Set when a small change of tolerance, clipping or ray position could give a different
    // answer.
    bool tie = false;
    bool Same(const Outcome& o) const { return leaf == o.leaf && back == o.back && uncapped == o.uncapped; }
};

// The tree path groups crossings as coplanar only within a few steps of a
// float window depth (plus a share of the slope): faces at a shallow angle
// seen from afar, where the depth changes little per unit, stay apart.
constexpr double kTreeDepthTie = 0x1p-22;

// Crossings closer than this in window depth are one group.
double Tolerance(double scale, double slopeA, double slopeB) {
    // Example: scale 1 with slopes 0.0008 and 0.0002 gives 2.4e-7 + 0.0008 / 16, about 5.0e-5.
    // Steeper faces get a wider window, since their depth changes faster from pixel to pixel.
    return scale * (kTreeDepthTie + std::max(slopeA, slopeB) / 16);
}

// Traces single rays against a Prepared scene. It keeps per-ray scratch buffers that it overwrites
// on every call, so each thread needs its own Walker, and the Prepared it refers to must outlive
// it.
class Walker {
public:
    explicit Walker(const Prepared& p)
        : p_(p),
          winding_(p.leaves.size()),
          in_(p.leaves.size()),
          before_(p.leaves.size()),
          responsible_(p.leaves.size()),
          value_(p.nodes.size()) {}

    // Finds what shows at window position (wx, wy); y grows upward, as Ray maps y = 0 to the
    // bottom of the frustum.
    Outcome Evaluate(double wx, double wy) {
        const Vec3 dir = p_.cam.Ray(wx, wy);
        bool edgeOn = false;
        cross_.clear();
        for (size_t l = 0; l < p_.leaves.size(); ++l) {
            const EyeLeaf& leaf = p_.leaves[l];
            // The leaf box is checked before any of its polygons.
            if (leaf.box.Misses(wx, wy)) continue;
            for (const EyePoly& poly : leaf.polys) {
                if (poly.box.Misses(wx, wy)) continue;
                const size_t k = poly.p.size();
                // Comparing every edge with the first edge's side accepts the polygon whichever
                // way it faces, since a polygon seen from behind flips all of its signs together.
                const bool side = Positive(dir, poly.edge[0], poly.p[0], poly.p[1 % k]);
                bool through = true;
                for (size_t i = 1; i < k && through; ++i)
                    through = Positive(dir, poly.edge[i], poly.p[i], poly.p[(i + 1) % k]) == side;
                if (!through) continue;
                const double nd = Dot(poly.n, dir);
                // A ray lying in the polygon's plane has no single crossing point, so the answer
                // cannot be trusted.
                if (nd == 0) {
                    edgeOn = true;
                    continue;
                }
                // The plane is n . x = n . centre and the ray is x = s * dir, so s = n . centre /
                // n . dir. Because dir's z is -1, s is the eye distance.
                const double s = Dot(poly.n, poly.centre) / nd;
                // Only crossings in front of the eye count; the negated test also drops NaN.
                if (!(s > 0)) continue;
                cross_.push_back({s, WindowDepthAt(s), WindowDepthSlope(poly.n, poly.centre, dir, p_.cam.w, p_.cam.h),
                                  static_cast<int>(l), nd < 0 ? 1 : -1});
            }
        }
        // Sorted by eye distance; leaf and delta settle ties, so coincident crossings always come
        // out in the same order.
        std::sort(cross_.begin(), cross_.end(), [](const Crossing& a, const Crossing& b) {
            return std::tie(a.s, a.leaf, a.delta) < std::tie(b.s, b.leaf, b.delta);
        });
        // The answer counts as fragile if halving or doubling the grouping tolerance changes which
        // surface shows.
        Outcome o = Resolve(1, 0);
        o.tie = o.tie || edgeOn;
        for (double scale : {0.5, 2.0}) o.tie = o.tie || !o.Same(Resolve(scale, 0));
        // Crossings at the near plane may or may not be clipped away.
        double band = 0;
        // Only crossings within two tolerances of window depth 0 can be affected, and the widest
        // such band decides how far the start of counting is shifted each way.
        for (const Crossing& c : cross_)
            if (std::abs(c.depth) < 2 * Tolerance(1, c.slope, 0)) band = std::max(band, 2 * Tolerance(1, c.slope, 0));
        if (band > 0) o.tie = o.tie || !o.Same(Resolve(1, -band)) || !o.Same(Resolve(1, band));
        return o;
    }

private:
    // Evaluates the tree for the per-leaf inside flags in `in`. It visits the post order, so each
    // node reads values its children have already set, and short-circuits each operation. Example:
    // a difference of A, B and C with A and C inside but B outside gives false.
    bool F(const std::vector<uint8_t>& in) {
        for (uint32_t n : p_.order) {
            const CsgNode& node = p_.nodes[n];
            const uint32_t* c = p_.children.data() + node.first;
            bool v = false;
            switch (node.op) {
                case CsgOp::Leaf:
                    v = in[node.first] != 0;
                    break;
                case CsgOp::Union:
                    for (uint32_t k = 0; k < node.count && !v; ++k) v = value_[c[k]] != 0;
                    break;
                case CsgOp::Intersection:
                    v = true;
                    for (uint32_t k = 0; k < node.count && v; ++k) v = value_[c[k]] != 0;
                    break;
                case CsgOp::Difference:
                    // Difference keeps its first child minus every later child; PostOrder
                    // guarantees at least one child.
                    v = value_[c[0]] != 0;
                    for (uint32_t k = 1; k < node.count && v; ++k) v = value_[c[k]] == 0;
                    break;
            }
            value_[n] = v;
        }
        return value_[p_.root] != 0;
    }

    // The walk along the sorted crossings: groups at `scale` times the
    // tolerance, counting crossings from window depth `nearDepth` on.
    Outcome Resolve(double scale, double nearDepth) {
        const size_t n = cross_.size();
        size_t i = 0;
        while (i < n && cross_[i].depth < nearDepth) ++i;
        std::fill(winding_.begin(), winding_.end(), 0);
        // Each leaf's winding at the start follows from those ahead: a closed mesh is left with
        // winding 0 past its last crossing, so the start has minus the sum of deltas ahead.
        // Example: an eye inside a box sees only the far wall ahead (delta -1), so its winding is
        // 1.
        for (size_t k = i; k < n; ++k) winding_[cross_[k].leaf] -= cross_[k].delta;
        // Any non-zero winding is inside, so a leaf whose overlapping shells wind twice still
        // counts once.
        for (size_t l = 0; l < in_.size(); ++l) in_[l] = winding_[l] != 0;
        Outcome o;
        bool inside = F(in_);
        o.uncapped = inside;
        while (i < n) {
            size_t j = i + 1;
            // Crossings join a group while each one's step from the previous is within tolerance,
            // so a chain of close crossings can span more than one tolerance.
            while (j < n &&
                   cross_[j].depth - cross_[j - 1].depth < Tolerance(scale, cross_[j].slope, cross_[j - 1].slope))
                ++j;
            // before_ keeps the flags from before this group for Choose.
            before_ = in_;
            for (size_t k = i; k < j; ++k) winding_[cross_[k].leaf] += cross_[k].delta;
            for (size_t k = i; k < j; ++k) in_[cross_[k].leaf] = winding_[cross_[k].leaf] != 0;
            const bool after = F(in_);
            // The first group that turns the result from outside to inside is the visible surface;
            // leaving the result shows nothing.
            if (!inside && after) {
                const Crossing& c = Choose(i, j, scale);
                // A surface this close to window depth 1 may or may not be clipped by the far
                // plane.
                if (std::abs(c.depth - 1) < 2 * Tolerance(scale, c.slope, 0)) o.tie = true;
                // A surface at or beyond kFar is clipped, so the outcome stays empty but the walk
                // still stops here.
                if (c.s < kFar) o.leaf = c.leaf, o.back = c.delta < 0, o.depth = c.depth, o.slope = c.slope;
                return o;
            }
            inside = after;
            i = j;
        }
        return o;
    }

    // The crossing of group [i, j) that shows.
    const Crossing& Choose(size_t i, size_t j, double scale) {
        bool any = false;
        // A leaf is responsible when undoing only its change in this group turns the result false
        // again; in_ is restored right after.
        for (size_t k = i; k < j; ++k) {
            const int l = cross_[k].leaf;
            const uint8_t now = in_[l];
            in_[l] = before_[l];
            responsible_[l] = !F(in_);
            in_[l] = now;
            any = any || responsible_[l];
        }
        bool front = false;
        // Back faces only show when no qualifying front face is in the group, as with a cutter's
        // inner wall seen through a difference.
        for (size_t k = i; k < j; ++k) front = front || ((!any || responsible_[cross_[k].leaf]) && cross_[k].delta > 0);
        auto candidate = [&](const Crossing& c) { return (!any || responsible_[c.leaf]) && (!front || c.delta > 0); };
        const Crossing* nearest = nullptr;
        for (size_t k = i; k < j; ++k)
            if (candidate(cross_[k]) && !nearest) nearest = &cross_[k];  // sorted: the first is the nearest
        const Crossing* best = nearest;
        for (size_t k = i; k < j; ++k) {
            const Crossing& c = cross_[k];
            // Coplanar candidates within tolerance of the nearest are settled by the lowest leaf
            // index. Example: coincident tops of leaves 3 and 5, both responsible, show leaf 3.
            if (!candidate(c) || c.depth - nearest->depth >= Tolerance(scale, c.slope, nearest->slope)) continue;
            if (c.leaf < best->leaf) best = &c;
        }
        return *best;
    }

    // Shared read-only scene; the vectors below are reused from ray to ray.
    const Prepared& p_;
    std::vector<Crossing> cross_;
    // Signed crossing count per leaf, indexed like Prepared::leaves.
    std::vector<int> winding_;
    // in_, before_ and responsible_ are per leaf; value_ is per tree node.
    std::vector<uint8_t> in_, before_, responsible_, value_;
};

// Runs fn(first, last) over [0, count) on a few threads, each with its own walker.
template <class Fn>
void Parallel(const Prepared& p, int count, Fn fn) {
    // hardware_concurrency may report 0, which the clamp turns into 1; more than 8 threads are
    // never started.
    const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            Walker walker(p);
            // Thread t gets the contiguous range [count*t/threads, count*(t+1)/threads), so the
            // ranges cover [0, count) without overlap. Example: count 25 on 8 threads gives 0-3,
            // 3-6, ..., 21-25.
            fn(walker, count * t / threads, count * (t + 1) / threads);
        });
    for (std::thread& th : pool) th.join();
}

}  // namespace

// ---- shapes -----------------------------------------------------------------

void DrawTreeShape(uintptr_t arg) {
    // arg carries the address of a TreeShape that must stay alive while GL draws.
    const TreeShape& s = *reinterpret_cast<const TreeShape*>(arg);
    glColor3ub(s.rgb[0], s.rgb[1], s.rgb[2]);
    for (const auto& poly : s.polys) {
        // One flat normal per polygon from Newell's formula; polygons with no area are skipped
        // since they cannot be normalised.
        const Vec3 n = Newell(poly);
        const double len = std::sqrt(Dot(n, n));
        if (len == 0) continue;
        glNormal3d(n.x / len, n.y / len, n.z / len);
        // GL fills a GL_POLYGON correctly only when it is convex, which is why the caps were
        // split.
        glBegin(GL_POLYGON);
        for (const Vec3& p : poly) glVertex3d(p.x, p.y, p.z);
        glEnd();
    }
}

TreeShape BoxTree(double x0, double y0, double z0, double x1, double y1, double z1) {
    // With x0 < x1 and y0 < y1 the rectangle runs counter-clockwise; Loft throws when it does not,
    // or when z0 >= z1.
    return PrismTree({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, z0, z1);
}

TreeShape CylinderTree(double cx, double cy, double z0, double z1, double r0, double r1, int segments) {
    // A radius of 0 at one end makes a cone whose point end gets no cap.
    if (segments < 3 || r0 < 0 || r1 < 0 || (r0 == 0 && r1 == 0))
        throw std::invalid_argument("cylinder needs 3 segments and a radius");
    // Loft takes a zero-radius end as a point and tests the other ring's orientation.
    return Loft(Circle(cx, cy, r0, segments), z0, Circle(cx, cy, r1, segments), z1, r0 == 0, r1 == 0);
}

TreeShape PrismTree(const std::vector<Vec2>& outline, double z0, double z1) {
    // Fewer than three points cannot enclose an area.
    if (outline.size() < 3) throw std::invalid_argument("outline needs 3 points");
    return Loft(outline, z0, outline, z1, false, false);
}

// Alternates outer and inner radius over 2 * points corners, pi / points apart, starting with an
// outer point straight up (+y) and running counter-clockwise. Example: points = 5 gives 10 corners
// 36 degrees apart.
TreeShape StarPrism(double cx, double cy, double z0, double z1, double rIn, double rOut, int points) {
    std::vector<Vec2> outline;
    for (int k = 0; k < 2 * points; ++k) {
        const double a = std::numbers::pi / 2 + std::numbers::pi * k / points, r = k % 2 ? rIn : rOut;
        outline.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return PrismTree(outline, z0, z1);
}

TreeShape LPrism(double x0, double y0, double x1, double y1, double xm, double ym, double z0, double z1) {
    // Six corners with the rectangle's corner beyond (xm, ym) taken away; it is simple and
    // counter-clockwise only when x0 < xm < x1 and y0 < ym < y1.
    return PrismTree({{x0, y0}, {x1, y0}, {x1, ym}, {xm, ym}, {xm, y1}, {x0, y1}}, z0, z1);
}

TreeShape RingTree(double cx, double cy, double z0, double z1, double rIn, double rOut, int segments) {
    if (!(rIn > 0 && rIn < rOut)) throw std::invalid_argument("ring needs 0 < rIn < rOut");
    TreeShape inner = CylinderTree(cx, cy, z0, z1, rIn, rIn, segments);
    // Reversing the inner shell turns its normals toward the axis, so a ray through the hole winds
    // +1 at the outer wall and -1 at the inner one, leaving the hole outside the leaf.
    for (auto& poly : inner.polys) std::reverse(poly.begin(), poly.end());
    return Joined(CylinderTree(cx, cy, z0, z1, rOut, rOut, segments), inner);
}

TreeShape Transformed(TreeShape s, double angleDeg, Vec3 axis, Vec3 translation) {
    for (auto& poly : s.polys)
        for (Vec3& p : poly) p = ToFloat(Add(Rotate(p, angleDeg, axis), translation));
    return s;
}

TreeShape Joined(TreeShape a, const TreeShape& b) {
    // The shells are only concatenated; where they overlap the leaf winds twice.
    a.polys.insert(a.polys.end(), b.polys.begin(), b.polys.end());
    return a;
}

void PaintTreeShape(TreeShape& s, int i) {
    // Steps of 60 per channel, far apart for a readback within 1; walked
    // with a stride so that neighbours in a case differ in every channel.
    const int j = (((i % 64) + 64) % 64 * 27 + 5) % 64;
    // Each channel takes one of 60, 120, 180 or 240.
    s.rgb[0] = static_cast<uint8_t>(60 + 60 * (j % 4));
    s.rgb[1] = static_cast<uint8_t>(60 + 60 * (j / 4 % 4));
    s.rgb[2] = static_cast<uint8_t>(60 + 60 * (j / 16));
}

uint32_t AddShapeLeaf(CsgTree& tree, const TreeShape& s) {
    // Bounds widen by 1e-3 on every side of every vertex before the float rounding.
    double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
    for (const auto& poly : s.polys)
        for (const Vec3& p : poly) {
            const double c[3] = {p.x, p.y, p.z};
            for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], c[i] - 1e-3), hi[i] = std::max(hi[i], c[i] + 1e-3);
        }
    const CSGBOX box{static_cast<float>(lo[0]), static_cast<float>(lo[1]), static_cast<float>(lo[2]),
                     static_cast<float>(hi[0]), static_cast<float>(hi[1]), static_cast<float>(hi[2])};
    // The leaf keeps the shape's address, so the shape must not move afterwards; TreeCase holds
    // its shapes through unique_ptr for this.
    tree.leaves.push_back({&DrawTreeShape, reinterpret_cast<uintptr_t>(&s), box});
    // Leaf nodes store their leaf index in first and have no children.
    tree.nodes.push_back({CsgOp::Leaf, static_cast<uint32_t>(tree.leaves.size() - 1), 0});
    return static_cast<uint32_t>(tree.nodes.size() - 1);
}

uint32_t AddTreeNode(CsgTree& tree, CsgOp op, std::span<const uint32_t> children) {
    // A node's children sit contiguously in the shared children array from index first.
    const uint32_t first = static_cast<uint32_t>(tree.children.size());
    tree.children.insert(tree.children.end(), children.begin(), children.end());
    tree.nodes.push_back({op, first, static_cast<uint32_t>(children.size())});
    return static_cast<uint32_t>(tree.nodes.size() - 1);
}

uint32_t AddTreeNode(CsgTree& tree, CsgOp op, std::initializer_list<uint32_t> children) {
    return AddTreeNode(tree, op, std::span<const uint32_t>(children.begin(), children.size()));
}

// ---- the reference ------------------------------------------------------------

TruthTree CaptureTree(const CsgTree& t) {
    // Called only to validate the tree; it throws on a bad one.
    PostOrder(t.nodes, t.children, t.root, t.leaves.size());
    TruthTree out{{}, t.nodes, t.children, t.root};
    for (const CsgLeaf& leaf : t.leaves) {
        if (!leaf.draw) throw std::invalid_argument("leaf without procedure");
        // Must be set before Capture runs DrawCapturing.
        g_capturing = &leaf;
        const ORVANEPROCEDURE one[] = {&DrawCapturing};
        TruthScene s = Capture(one, {}, {});
        g_capturing = nullptr;
        // Capture's A[0] is kept as this leaf's solid, in leaf order.
        out.leaves.push_back(std::move(s.A[0]));
    }
    return out;
}

TreeTruth TrueTree(int w, int h, const TruthTree& t, const View& v) {
    // Corners are evaluated first; every pixel then reads its four.
    const Prepared p = Prepare(w, h, t, v);
    // Pixel corners, shared by neighbours.
    std::vector<Outcome> corners(static_cast<size_t>(w + 1) * (h + 1));
    // Rows 0 to h of corners are computed in parallel, each thread writing its own rows.
    Parallel(p, h + 1, [&](Walker& walker, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x <= w; ++x) corners[static_cast<size_t>(y) * (w + 1) + x] = walker.Evaluate(x, y);
    });
    TreeTruth truth;
    truth.w = w;
    truth.h = h;
    truth.px.resize(static_cast<size_t>(w) * h);
    Parallel(p, h, [&](Walker& walker, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < w; ++x) {
                // Pixel centres sit at half-integer window positions.
                const Outcome o = walker.Evaluate(x + 0.5, y + 0.5);
                TreeTruthPixel& px = truth.px[static_cast<size_t>(y) * w + x];
                px.leaf = o.leaf;
                px.back = o.back;
                px.depth = o.depth;
                px.slope = o.slope;
                px.uncapped = o.uncapped;
                px.flagged = o.tie;
                // A pixel is flagged when its centre is fragile, or any corner is fragile, shows
                // another outcome, or shows the same leaf at a depth the slope cannot explain, so
                // the rendered result may differ inside the pixel.
                for (int dy = 0; dy <= 1; ++dy)
                    for (int dx = 0; dx <= 1; ++dx) {
                        const Outcome& c = corners[static_cast<size_t>(y + dy) * (w + 1) + x + dx];
                        // Another face of the same leaf (a concave leaf's, or one
                        // of its overlapping pieces) shows as a jump in depth.
                        const bool jump = c.leaf >= 0 && o.leaf >= 0 &&
                                          std::abs(c.depth - o.depth) >
                                              0.75 * std::max(c.slope, o.slope) + 2 * kTreeDepthTie;
                        px.flagged = px.flagged || c.tie || !c.Same(o) || jump;
                    }
            }
    });
    return truth;
}

TreeComparison CompareTreeWithTruth(const TreeTruth& t, const TruthTree& tree, const Image& img) {
    TreeComparison c;
    for (int y = 0; y < t.h; ++y)
        for (int x = 0; x < t.w; ++x) {
            const size_t i = static_cast<size_t>(y) * t.w + x;
            const TreeTruthPixel& p = t.px[i];
            ++c.pixels;
            // Flagged and uncapped pixels are counted but never judged.
            if (p.flagged || p.uncapped) {
                ++c.flagged;
                continue;
            }
            // Where nothing shows, the colour must be black.
            uint8_t want[3] = {0, 0, 0};
            if (p.leaf >= 0) {
                ++c.shown;
                std::copy(tree.leaves[p.leaf].rgb, tree.leaves[p.leaf].rgb + 3, want);
            }
            // rgba holds four bytes per pixel; alpha is not checked.
            const uint8_t* got = &img.rgba[i * 4];
            bool colourBad = false;
            for (int k = 0; k < 3; ++k) colourBad = colourBad || std::abs(int(got[k]) - int(want[k])) > 1;
            // Where nothing shows nothing may be written, depth included.
            const bool depthBad = std::abs(img.depth[i] - p.depth) > 1e-6 + p.slope / 32;
            if (colourBad) ++c.wrongColour;
            if (depthBad) ++c.wrongDepth;
            // wrong counts every bad pixel; only the first in row order is described.
            if ((colourBad || depthBad) && c.wrong++ == 0) {
                std::ostringstream m;
                m << "pixel (" << x << ", " << y << "): expected ";
                if (p.leaf >= 0)
                    m << "leaf " << p.leaf << (p.back ? " (facing away)" : "") << " at depth " << p.depth;
                else
                    m << "nothing";
                m << ", got rgb " << int(got[0]) << "," << int(got[1]) << "," << int(got[2]) << " at depth "
                  << img.depth[i];
                c.firstWrong = m.str();
            }
        }
    return c;
}

// ---- cases ----------------------------------------------------------------------

uint32_t TreeCase::Leaf(TreeShape s) {
    // PaintTreeShape has 64 distinct colours, so a 65th leaf would share one.
    if (shapes.size() >= 64) throw std::length_error("more leaves than the palette has colours");
    PaintTreeShape(s, static_cast<int>(shapes.size()));
    // unique_ptr keeps each shape's address fixed while the vector grows, as AddShapeLeaf
    // requires.
    shapes.push_back(std::make_unique<TreeShape>(std::move(s)));
    return AddShapeLeaf(tree, *shapes.back());
}

TreeCase OneNodeCase(std::string name, std::vector<TreeShape> shapes, CsgOp op, const View& view) {
    TreeCase c;
    c.name = std::move(name);
    c.view = view;
    std::vector<uint32_t> leaves;
    for (TreeShape& s : shapes) leaves.push_back(c.Leaf(std::move(s)));
    // A leaf case has no operation node; its root is the leaf node itself.
    if (op == CsgOp::Leaf) {
        if (leaves.size() != 1) throw std::invalid_argument("a leaf case has one shape");
        c.tree.root = leaves[0];
        return c;
    }
    c.tree.root = AddTreeNode(c.tree, op, leaves);
    return c;
}

std::vector<TreeCase> TreeCases() {
    std::vector<TreeCase> cases;
    using Op = CsgOp;
    // Views: rotZ turns the scene about its z axis, rotX = -90 + elevation.
    cases.push_back(OneNodeCase("L-prism minus a box through its notch",
                                {LPrism(-2, -2, 2, 2, 0.5, 0.5, -1, 1), BoxTree(-0.5, -0.5, 0, 1.5, 1.5, 2)},
                                Op::Difference, View{9, -55, 0, 0, 0, 200}));
    cases.push_back(
        OneNodeCase("star prism", {StarPrism(0, 0, -0.5, 0.5, 0.9, 2.2, 5)}, Op::Leaf, View{8, -50, 0, 0, 0, 15}));
    cases.push_back(OneNodeCase("star prism minus a slot",
                                {StarPrism(0, 0, -0.5, 0.5, 0.9, 2.2, 5), BoxTree(-0.6, -3, 0, 0.6, 3, 1)},
                                Op::Difference, View{8, -50, 0, 0, 0, 15}));
    cases.push_back(OneNodeCase("ring of two shells over a box",
                                {RingTree(0, 0, 0, 1, 1, 2, 32), BoxTree(-3, -3, -1.5, 3, 3, -1)}, Op::Union,
                                View{8, -35, 0, 0, 0, 20}));
    {
        const TreeShape two = Joined(BoxTree(-2, -1, -1, 1, 1, 1), BoxTree(-1, -1.5, -0.5, 2, 0.5, 1.5));
        cases.push_back(OneNodeCase("one leaf of two overlapping boxes", {two}, Op::Leaf, View{8, -55, 0, 0, 0, 30}));
        cases.push_back(OneNodeCase("one leaf of two overlapping boxes, slotted through the overlap",
                                    {two, BoxTree(-0.5, -3, 0.5, 0.5, 3, 3)}, Op::Difference,
                                    View{8, -55, 0, 0, 0, 30}));
        // Where the boxes overlap the leaf winds twice: above the low box's
        // top it must still count as one solid outside the intersection.
        cases.push_back(OneNodeCase("one leaf of two overlapping boxes, intersected with a low box",
                                    {two, BoxTree(-3, -3, -3, 3, 3, 0)}, Op::Intersection,
                                    View{8, -55, 0, 0, 0, 30}));
    }
    {
        // Turning the z cylinder 90 degrees about y lays it along x, and about x lays it along y.
        const TreeShape z = CylinderTree(0, 0, -2, 2, 1.2, 1.2, 32);
        cases.push_back(OneNodeCase("three cylinders along x, y and z intersected",
                                    {z, Transformed(z, 90, {0, 1, 0}), Transformed(z, 90, {1, 0, 0})}, Op::Intersection,
                                    View{7, -55, 0, 0, 0, 30}));
    }
    {
        // Two bars at a few degrees, intersected, seen from afar: their faces
        // meet at shallow angles where the window depth changes little per
        // unit, so a coarse coplanar tie would show the nearer face in a band
        // along each crease.
        const TreeShape bar = BoxTree(-20, -8, -8, 20, 8, 8);
        cases.push_back(OneNodeCase("two bars at shallow angles intersected, seen from afar",
                                    {bar, Transformed(Transformed(bar, 8, {1, 0, 0}), 6, {0, 0, 1})},
                                    Op::Intersection, View{75, -35, 0, 0, 0, 25}));
    }
    {
        TreeCase c;
        c.name = "(A u B) - (C n D)";
        c.view = View{9, -50, 0, 0, 0, 20};
        const uint32_t a = c.Leaf(BoxTree(-2, -1.5, -1, 1, 1.5, 1)),
                       b = c.Leaf(CylinderTree(1, 0, -1, 1.5, 1.5, 1.5, 24));
        const uint32_t cc = c.Leaf(BoxTree(-3, -3, 0.25, 3, 0, 3)), d = c.Leaf(CylinderTree(0, 0, -2, 3, 2, 0.5, 24));
        c.tree.root =
            AddTreeNode(c.tree, Op::Difference,
                        {AddTreeNode(c.tree, Op::Union, {a, b}), AddTreeNode(c.tree, Op::Intersection, {cc, d})});
        cases.push_back(std::move(c));
    }
    {
        TreeCase c;
        c.name = "a difference inside an intersection inside a union";
        c.view = View{9, -50, 0, 0, 0, 35};
        const uint32_t a = c.Leaf(BoxTree(-2, -2, -1, 2, 2, 1)), b = c.Leaf(CylinderTree(0, 0, -2, 2, 0.8, 0.8, 24));
        const uint32_t cc = c.Leaf(CylinderTree(0, 0, -1.5, 1.5, 2.3, 2.3, 32));
        const uint32_t e = c.Leaf(BoxTree(1.5, -0.5, -1.5, 3.5, 0.5, 0.5));
        const uint32_t cut = AddTreeNode(c.tree, Op::Difference, {a, b});
        c.tree.root = AddTreeNode(c.tree, Op::Union, {AddTreeNode(c.tree, Op::Intersection, {cut, cc}), e});
        cases.push_back(std::move(c));
    }
    {
        // Three boxes meeting face to face, fronts in one plane, two tops in
        // another; a notch whose top is flush with theirs.
        TreeCase c;
        c.name = "boxes sharing faces in a union, cut flush";
        c.view = View{9, -60, 0, 0, 0, 25};
        const uint32_t b1 = c.Leaf(BoxTree(-2, -1, -1, 0, 1, 0.5)), b2 = c.Leaf(BoxTree(0, -1, -1, 2, 1, 0.5));
        const uint32_t b3 = c.Leaf(BoxTree(-1, -1, 0.5, 1, 1, 1.5));
        const uint32_t notch = c.Leaf(BoxTree(-0.5, -1.5, -0.5, 2.5, 0, 0.5));
        c.tree.root = AddTreeNode(c.tree, Op::Difference, {AddTreeNode(c.tree, Op::Union, {b1, b2, b3}), notch});
        cases.push_back(std::move(c));
    }
    // The rod runs out through the box's walls, which the eye sees from inside.
    cases.push_back(OneNodeCase(
        "the eye inside one leaf of an intersection",
        {BoxTree(-3, -3, -3, 3, 3, 3), Transformed(CylinderTree(0, 0, -6, 6, 0.35, 0.35, 24), 90, {0, 1, 0})},
        Op::Intersection, View{2.8, -65, 0, 0, 0, 55}));
    {
        // Nine blocks in a union, each with a well cut into it: more counters
        // than the resolve pass has slots at first. The eye is down the
        // middle block's well, inside the block and the cut both, and sees
        // the well's wall and floor.
        TreeCase c;
        c.name = "the eye down the well of the middle one of nine cut blocks";
        c.view = View{2.5, -20, 0, 0, 0, 0};
        std::vector<uint32_t> blocks;
        for (int k = 0; k < 9; ++k) {
            // Blocks lie on a 3 by 3 grid 8 apart, so k = 4 is the block at the origin.
            const double x = 8.0 * (k % 3 - 1), y = 8.0 * (k / 3 - 1);
            const uint32_t block = c.Leaf(BoxTree(x - 3, y - 3, -3, x + 3, y + 3, 3));
            const uint32_t well = c.Leaf(CylinderTree(x, y, -1.5, 6, 1.8, 1.8, 24));
            blocks.push_back(AddTreeNode(c.tree, Op::Difference, {block, well}));
        }
        c.tree.root = AddTreeNode(c.tree, Op::Union, blocks);
        cases.push_back(std::move(c));
    }
    {
        // Twenty copies of one box: the surface shown is a group of twenty
        // coplanar crossings, more than the resolve pass has room for at first.
        TreeCase c;
        c.name = "twenty copies of one box in a union, in a cylinder";
        c.view = View{9, -50, 0, 0, 0, 35};
        std::vector<uint32_t> copies;
        for (int k = 0; k < 20; ++k) copies.push_back(c.Leaf(BoxTree(-2, -2, -1, 2, 2, 1)));
        const uint32_t rod = c.Leaf(CylinderTree(0, 0, -3, 3, 2.4, 2.4, 32));
        c.tree.root = AddTreeNode(c.tree, Op::Intersection, {AddTreeNode(c.tree, Op::Union, copies), rod});
        cases.push_back(std::move(c));
    }
    {
        // 32 slabs and a cut down to the gap above the lowest: 66 crossings
        // along the middle rays, the surface shown the last slab's top.
        TreeCase c;
        c.name = "64 surfaces along one ray";
        c.view = View{8, -10, 0, 0, 0, 20};
        std::vector<uint32_t> slabs;
        // Slab k spans z from 0.1k to 0.1k + 0.05; the cut starts at 0.075, between the first
        // slab's top and the second's bottom.
        for (int k = 0; k < 32; ++k) slabs.push_back(c.Leaf(BoxTree(-2, -2, 0.1 * k, 2, 2, 0.1 * k + 0.05)));
        const uint32_t cut = c.Leaf(CylinderTree(0, 0, 0.075, 5, 1, 1, 32));
        c.tree.root = AddTreeNode(c.tree, Op::Difference, {AddTreeNode(c.tree, Op::Union, slabs), cut});
        cases.push_back(std::move(c));
    }
    {
        // 130 slabs in one leaf: 260 crossings along the middle rays, more
        // than an 8-bit stencil counts.
        TreeCase c;
        c.name = "260 surfaces along one ray";
        c.view = View{8, -10, 0, 0, 0, 20};
        TreeShape slabs = BoxTree(-2, -2, 0, 2, 2, 0.0125);
        // Slab k spans z from 0.025k to 0.025k + 0.0125, reaching 3.2375 at k = 129; the cut
        // begins at 0.02, just above the lowest slab.
        for (int k = 1; k < 130; ++k) slabs = Joined(std::move(slabs), BoxTree(-2, -2, 0.025 * k, 2, 2, 0.025 * k + 0.0125));
        const uint32_t kept = c.Leaf(std::move(slabs));
        const uint32_t cut = c.Leaf(CylinderTree(0, 0, 0.02, 5, 1, 1, 32));
        c.tree.root = AddTreeNode(c.tree, Op::Difference, {kept, cut});
        cases.push_back(std::move(c));
    }
    return cases;
}

namespace {

TreeCase DrawRandomTree(std::mt19937& rng, uint32_t seed) {
    auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    TreeCase c;
    c.name = "random tree, seed " + std::to_string(seed);
    // Between 2 and 40 leaves, inside the palette's 64.
    const int n = pick(2, 40);
    std::vector<uint32_t> made;
    for (int i = 0; i < n; ++i) {
        const double h = uni(0.3, 1.5), r = uni(0.4, 1.6);
        const int segments = pick(8, 32);
        TreeShape s;
        // Of the nine equally likely values, three give a box, two a cylinder, and one each a
        // cone, a star, an L-prism and a ring.
        switch (pick(0, 8)) {
            case 0:
            case 1:
            case 2:
                s = BoxTree(-uni(0.3, 1.5), -uni(0.3, 1.5), -h, uni(0.3, 1.5), uni(0.3, 1.5), h);
                break;
            case 3:
            case 4:
                s = CylinderTree(0, 0, -h, h, r, r, segments);
                break;
            case 5:
                s = pick(0, 1) ? CylinderTree(0, 0, -h, h, r, 0, segments) : CylinderTree(0, 0, -h, h, 0, r, segments);
                break;
            case 6:
                s = StarPrism(0, 0, -h, h, r * uni(0.3, 0.7), r, pick(3, 7));
                break;
            case 7: {
                const double a = uni(0.5, 1.5), b = uni(0.5, 1.5);
                s = LPrism(-a, -b, a, b, uni(-a / 2, a / 2), uni(-b / 2, b / 2), -h, h);
                break;
            }
            default:
                s = RingTree(0, 0, -h, h, r * uni(0.3, 0.8), r, segments);
                break;
        }
        // The axis is random; a zero axis just leaves the shape unrotated.
        const Vec3 axis{uni(-1, 1), uni(-1, 1), uni(-1, 1)};
        made.push_back(c.Leaf(Transformed(s, uni(0, 360), axis, {uni(-1.5, 1.5), uni(-1.5, 1.5), uni(-1.5, 1.5)})));
    }
    // Operations over consecutive runs of leaves, down to `levels` deep; now
    // and then a node already made is used again.
    const size_t leafNodes = made.size();
    // Builds one node over made[lo, hi) and returns its index. levels limits the depth, and a run
    // of one leaf is returned as it is.
    auto build = [&](auto& self, size_t lo, size_t hi, int levels) -> uint32_t {
        if (hi - lo == 1) return made[lo];
        std::vector<uint32_t> kids;
        if (levels == 1) {
            kids.assign(made.begin() + static_cast<std::ptrdiff_t>(lo), made.begin() + static_cast<std::ptrdiff_t>(hi));
        } else {
            // Between 2 and min(4, run length) parts, so there are always enough distinct cut
            // positions strictly inside the run.
            const int parts = pick(2, static_cast<int>(std::min<size_t>(4, hi - lo)));
            std::vector<size_t> cuts;
            while (cuts.size() + 1 < static_cast<size_t>(parts)) {
                const size_t at = lo + static_cast<size_t>(pick(1, static_cast<int>(hi - lo) - 1));
                if (std::find(cuts.begin(), cuts.end(), at) == cuts.end()) cuts.push_back(at);
            }
            std::sort(cuts.begin(), cuts.end());
            cuts.insert(cuts.begin(), lo);
            cuts.push_back(hi);
            for (size_t k = 0; k + 1 < cuts.size(); ++k) kids.push_back(self(self, cuts[k], cuts[k + 1], levels - 1));
        }
        // One time in six an earlier leaf or finished node becomes an extra child. Nodes enter
        // made only after their children, so an ancestor can never be chosen and no cycle forms.
        if (pick(0, 5) == 0) {
            const uint32_t again = made[static_cast<size_t>(pick(0, static_cast<int>(made.size()) - 1))];
            if (std::find(kids.begin(), kids.end(), again) == kids.end()) kids.push_back(again);
        }
        const int o = pick(0, 19);
        // Union 8 in 20, difference 7 in 20, intersection 5 in 20.
        const CsgOp op = o < 8 ? CsgOp::Union : o < 15 ? CsgOp::Difference : CsgOp::Intersection;
        made.push_back(AddTreeNode(c.tree, op, kids));
        return made.back();
    };
    c.tree.root = build(build, 0, leafNodes, pick(1, 6));
    c.view = View{uni(8.5, 11), uni(-75, -25), 0, 0, 0, uni(0, 360)};
    return c;
}

// Whether a coarse look at the case's own shapes (no GL needed) finds a
// tenth of the view showing the result, in two leaves or more.
bool ShowsSomething(const TreeCase& c) {
    // Uses the case's own meshes as the leaves, so no GL is needed.
    TruthTree t{{}, c.tree.nodes, c.tree.children, c.tree.root};
    for (const auto& s : c.shapes) {
        TruthSolid solid;
        solid.mesh.polys = s->polys;
        t.leaves.push_back(std::move(solid));
    }
    constexpr int kW = 32, kH = 24;
    const TreeTruth truth = TrueTree(kW, kH, t, c.view);
    int shown = 0;
    std::vector<bool> leaves(t.leaves.size());
    for (const TreeTruthPixel& p : truth.px)
        if (p.leaf >= 0 && !p.uncapped) ++shown, leaves[p.leaf] = true;
    // With 32 by 24 pixels, at least 76 must show a surface not seen from inside, from at least
    // two different leaves.
    return shown >= kW * kH / 10 && std::count(leaves.begin(), leaves.end(), true) >= 2;
}

}  // namespace

TreeCase RandomTreeCase(uint32_t seed) {
    std::mt19937 rng(seed);
    // Redrawn from the same generator until it shows something: an empty
    // intersection or a cut that takes all checks nothing.
    for (int attempt = 1;; ++attempt) {
        // Retries advance the same generator, so a seed always leads to the same case.
        TreeCase c = DrawRandomTree(rng, seed);
        // After 50 attempts the case is returned even if it shows little, so the loop always ends.
        if (attempt == 50 || ShowsSomething(c)) return c;
    }
}

}  // namespace orvane::csgtest
