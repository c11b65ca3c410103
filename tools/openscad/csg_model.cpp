// The model of a CSG file: the tree walked with an explicit stack (files nest
// thousands deep), each primitive tessellated the way OpenSCAD 2021.01 does it
// (the rules were found by exporting single primitives from OpenSCAD and
// comparing vertices), and 2D shapes under an extrusion turned into the same
// tree of extruded leaves.
#include "csg_model.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <utility>

namespace orvane::openscad {

namespace {

// Degrees are turned into radians with this; SinCosDeg only reaches for it off the four axis
// angles.
constexpr double kPi = 3.14159265358979323846;
// Fragments and AutoSlices compare radii against this. Below it, Fragments returns 3 and a twisted
// extrusion gets only its minimum slice count, so a shape shrunk to a speck is never tessellated
// finely.
constexpr double kGridFine = 1.0 / 1048576.0;  // 2^-20: radii below it get 3 fragments
// OpenSCAD rounds a polygon's points, and the result of any 2D boolean, to
// this grid (truncating toward zero) before it extrudes them.
constexpr double kGrid2D = 65536.0;

struct V2 {
    double x = 0, y = 0;
};
struct V3 {
    double x = 0, y = 0, z = 0;
};

// Exact equality with no tolerance. CleanLoop, the ear clipper and FindBridge depend on points
// that were copied, not recomputed, comparing equal.
bool operator==(V2 a, V2 b) { return a.x == b.x && a.y == b.y; }
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
double Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
double Cross(V2 a, V2 b) { return a.x * b.y - a.y * b.x; }
// Twice the signed area of the triangle o, a, b. It is positive when b lies left of the line from
// o to a, negative to the right and zero when the three are collinear: Orient({0,0}, {1,0}, {0,1})
// = 1·1 − 0·0 = 1.
double Orient(V2 o, V2 a, V2 b) { return Cross(a - o, b - o); }

// sin and cos of degrees, exact on the axes (so a quarter turn leaves no 1e-17 crumbs).
void SinCosDeg(double deg, double& s, double& c) {
    // fmod keeps the sign of deg, so -90 gives -90, becomes 270 on the next line and yields s =
    // -1, c = 0 exactly. The axis cases compare the reduced angle with exact equality, so
    // 90.0000001 falls through to sin and cos.
    double r = std::fmod(deg, 360.0);
    if (r < 0) r += 360.0;
    if (r == 0) { s = 0; c = 1; return; }
    if (r == 90) { s = 1; c = 0; return; }
    if (r == 180) { s = 0; c = -1; return; }
    if (r == 270) { s = -1; c = 0; return; }
    // Off the axes the original deg is used, not the reduced r; the two differ by whole turns, so
    // only rounding can differ.
    s = std::sin(deg * kPi / 180.0);
    c = std::cos(deg * kPi / 180.0);
}

// ---------------------------------------------------------------------------
// Transforms: 3x4 affine (the last row of a multmatrix is perspective, which
// OpenSCAD ignores) and the 2x3 part of it that moves 2D shapes.

struct Affine3 {
    // Rows of the linear part, with the translation in column 3; the implied fourth row is 0 0 0
    // 1, which is why Mul and Apply never read one.
    double m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
};

// The product applies b first, then a: Apply(Mul(a, b), p) equals Apply(a, Apply(b, p)). b's
// translation passes through a's linear part before a's own translation is added. Enter composes
// as Mul(parent, child), so inner transforms act on the points first.
Affine3 Mul(const Affine3& a, const Affine3& b) {
    Affine3 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            double v = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
            if (j == 3) v += a.m[i][3];
            r.m[i][j] = v;
        }
    }
    return r;
}

// The determinant of the 3x3 linear part only. Enter refuses a zero one as flattening, and
// MakeLeaf flips triangle winding when it is negative, since a mirror turns faces inside out.
double Det(const Affine3& a) {
    const auto& m = a.m;
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Maps a point as a full affine map, translation included.
V3 Apply(const Affine3& a, V3 p) {
    const auto& m = a.m;
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

// The 2D counterpart: rows of the 2x2 linear part with the translation in column 2. Enter builds
// it from a multmatrix's x and y rows, dropping z.
struct Affine2 {
    double m[2][3] = {{1, 0, 0}, {0, 1, 0}};
};

// Same order as the 3D Mul: b is applied first, then a.
Affine2 Mul(const Affine2& a, const Affine2& b) {
    Affine2 r;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 3; ++j) {
            double v = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j];
            if (j == 2) v += a.m[i][2];
            r.m[i][j] = v;
        }
    }
    return r;
}

// Determinant of the 2x2 linear part. A negative value means a mirror, and MakeLeaf2 then reverses
// every loop to keep outer loops counter-clockwise.
double Det(const Affine2& a) { return a.m[0][0] * a.m[1][1] - a.m[0][1] * a.m[1][0]; }

// Applies the 2x3 map, translation included.
V2 Apply(const Affine2& a, V2 p) {
    return {a.m[0][0] * p.x + a.m[0][1] * p.y + a.m[0][2], a.m[1][0] * p.x + a.m[1][1] * p.y + a.m[1][2]};
}

// An exact test, so QuantizeLeaves can skip both the inverse and the two extra mappings in the
// common untransformed case.
bool IsIdentity(const Affine2& a) {
    return a.m[0][0] == 1 && a.m[0][1] == 0 && a.m[0][2] == 0 && a.m[1][0] == 0 && a.m[1][1] == 1 && a.m[1][2] == 0;
}

// Requires a non-zero determinant. Callers only pass products of matrices that Enter checked to
// have non-zero determinants. The linear part is the usual adjugate over the determinant.
Affine2 Inverse(const Affine2& a) {
    const double d = Det(a);
    Affine2 r;
    r.m[0][0] = a.m[1][1] / d;
    r.m[0][1] = -a.m[0][1] / d;
    r.m[1][0] = -a.m[1][0] / d;
    r.m[1][1] = a.m[0][0] / d;
    // The inverse translation is minus the inverted linear part applied to the original
    // translation, so a pure shift by (2, 3) inverts to a shift by (-2, -3).
    r.m[0][2] = -(r.m[0][0] * a.m[0][2] + r.m[0][1] * a.m[1][2]);
    r.m[1][2] = -(r.m[1][0] * a.m[0][2] + r.m[1][1] * a.m[1][2]);
    return r;
}

// Truncates toward zero onto the 1/65536 grid. For example, 0.1 → trunc(6553.6) = 6553 →
// 6553/65536, and -0.1 → -6553/65536, both a little nearer zero.
double Quantize(double v) { return std::trunc(v * kGrid2D) / kGrid2D; }

// ---------------------------------------------------------------------------
// 2D regions: closed loops under the even-odd rule, normalised so that every
// loop is simple, loops meet at most in single points, outer loops run
// counter-clockwise and holes clockwise (the region always on the left).

using Loop = std::vector<V2>;

// Shoelace sum, twice the signed area, positive for counter-clockwise loops. The unit square
// (0,0),(1,0),(1,1),(0,1) gives 0 + 1 + 1 + 0 = 2.
double Area2(const Loop& l) {
    double a = 0;
    for (size_t i = 0, n = l.size(); i < n; ++i) a += Cross(l[i], l[(i + 1) % n]);
    return a;
}

// Even-odd containment; points on the boundary may go either way.
bool PointInLoop(V2 p, const Loop& l) {
    // Casts a ray toward +x and toggles on each edge it crosses. An empty loop runs no iterations
    // and contains nothing.
    bool in = false;
    for (size_t i = 0, n = l.size(), j = n - 1; i < n; j = i++) {
        const V2 a = l[i], b = l[j];
        // The half-open test counts a vertex at the ray's height for exactly one of its two edges
        // and skips horizontal edges. Because of this, the division below never has b.y == a.y.
        if ((a.y > p.y) != (b.y > p.y)) {
            const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x > p.x) in = !in;
        }
    }
    return in;
}

// Drops repeated points and points on a straight line through their
// neighbours (spikes too), as OpenSCAD's 2D clean-up does.
void CleanLoop(Loop& l) {
    // A stack pass. Each point is pushed, then while the last three are collinear (a straight run,
    // a spike doubling back, or a repeated point) the middle one is dropped. For
    // (0,0),(1,0),(2,0),(2,1), pushing (2,0) removes (1,0).
    Loop out;
    out.reserve(l.size());
    for (const V2 p : l) {
        out.push_back(p);
        while (out.size() >= 3 && Orient(out[out.size() - 3], out[out.size() - 2], out.back()) == 0) {
            out.erase(out.end() - 2);
        }
        // With only two points the collinearity test cannot run yet, so a second copy of the first
        // point is dropped here instead.
        if (out.size() == 2 && out[0] == out[1]) out.pop_back();
    }
    // The stack pass never looks across the seam where the last point meets the first. This loop
    // trims a collinear last point or first point until both seam corners turn. It advances
    // `front` rather than erasing, to avoid shifting the vector.
    size_t front = 0;
    for (bool changed = true; changed && out.size() - front >= 3;) {
        changed = false;
        const size_t n = out.size();
        if (Orient(out[n - 2], out[n - 1], out[front]) == 0) {
            out.pop_back();
            changed = true;
        } else if (Orient(out[n - 1], out[front], out[front + 1]) == 0) {
            ++front;
            changed = true;
        }
    }
    // Fewer than three points enclose no area. The loop is emptied, and every caller drops empty
    // loops.
    if (out.size() - front < 3) {
        l.clear();
        return;
    }
    l.assign(out.begin() + static_cast<std::ptrdiff_t>(front), out.end());
}

// Only a bounding-box test. Callers use it together with an Orient of 0, and for a collinear point
// the box test is the same as lying on the segment.
bool OnSegment(V2 a, V2 b, V2 p) {
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

// lox and hix are the x extent used to sort and prune the sweep. loop and index identify the edge,
// so Adjacent can tell neighbouring edges of one loop.
struct Edge2 {
    V2 a, b;
    uint32_t loop = 0, index = 0;
    double lox = 0, hix = 0;
};

// Edge pairs whose boxes overlap, by a sweep over x; calls f(i, j) with i < j
// in sorted order. Stops early when f returns true.
template <class F>
bool ForEachCandidatePair(const std::vector<Edge2>& edges, F&& f) {
    // Edges are sorted by their left x. For each edge, later edges are scanned only while they
    // start at or before its right x; any edge after that starts further right still and cannot
    // overlap. The cost grows with how many edges share an x range.
    std::vector<uint32_t> order(edges.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return edges[a].lox < edges[b].lox; });
    for (size_t s = 0; s < order.size(); ++s) {
        const Edge2& e = edges[order[s]];
        const double elo = std::min(e.a.y, e.b.y), ehi = std::max(e.a.y, e.b.y);
        for (size_t t = s + 1; t < order.size() && edges[order[t]].lox <= e.hix; ++t) {
            const Edge2& g = edges[order[t]];
            // A second cheap filter: pairs whose y ranges do not overlap are skipped before f
            // runs.
            if (std::max(g.a.y, g.b.y) < elo || std::min(g.a.y, g.b.y) > ehi) continue;
            if (f(order[s], order[t])) return true;
        }
    }
    return false;
}

// Two edges are neighbours when one follows the other in the same loop, including the wrap from
// the last edge back to the first.
bool Adjacent(const Edge2& e, const Edge2& g, const std::vector<Loop>& loops) {
    if (e.loop != g.loop) return false;
    const uint32_t n = static_cast<uint32_t>(loops[e.loop].size());
    return (e.index + 1) % n == g.index || (g.index + 1) % n == e.index;
}

// Whether two edges of the input touch anywhere they should not.
bool Touch(const Edge2& e, const Edge2& g, const std::vector<Loop>& loops) {
    if (Adjacent(e, g, loops)) {
        // Sharing a corner is fine; running back along each other is not.
        const uint32_t n = static_cast<uint32_t>(loops[e.loop].size());
        // In a triangle every pair of edges is adjacent, and a cleaned triangle has no collinear
        // corner, so none can fold back.
        if (n == 3 || loops[e.loop].size() < 3) return false;
        const Edge2& first = (e.index + 1) % n == g.index ? e : g;
        const Edge2& second = &first == &e ? g : e;
        // first runs p → s and second runs s → q, where s is the shared corner.
        const V2 s = first.b, p = first.a, q = second.b;
        // Collinear, with q on the same side of s as p, means the second edge runs back over the
        // first. For p=(0,0), s=(2,0), q=(1,0): Orient is 0 and Dot((-2,0), (-1,0)) = 2 > 0.
        return Orient(s, p, q) == 0 && Dot(p - s, q - s) > 0;
    }
    // Edges that are not neighbours touch on a proper crossing (strict opposite signs on both
    // sides) or when any endpoint lies on the other edge. A single point shared by two loops
    // therefore also counts and sends the region through ResolveCrossings.
    const double o1 = Orient(e.a, e.b, g.a), o2 = Orient(e.a, e.b, g.b);
    const double o3 = Orient(g.a, g.b, e.a), o4 = Orient(g.a, g.b, e.b);
    if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0))) return true;
    return (o1 == 0 && OnSegment(e.a, e.b, g.a)) || (o2 == 0 && OnSegment(e.a, e.b, g.b)) ||
           (o3 == 0 && OnSegment(g.a, g.b, e.a)) || (o4 == 0 && OnSegment(g.a, g.b, e.b));
}

// Edge i of loop l runs from point i to point i+1, and the last edge wraps to point 0. Edges come
// out loop by loop, in the order of the loops laid end to end.
std::vector<Edge2> EdgesOf(const std::vector<Loop>& loops) {
    std::vector<Edge2> edges;
    for (uint32_t l = 0; l < loops.size(); ++l) {
        const Loop& loop = loops[l];
        for (uint32_t i = 0; i < loop.size(); ++i) {
            Edge2 e;
            e.a = loop[i];
            e.b = loop[(i + 1) % loop.size()];
            e.loop = l;
            e.index = i;
            e.lox = std::min(e.a.x, e.b.x);
            e.hix = std::max(e.a.x, e.b.x);
            edges.push_back(e);
        }
    }
    return edges;
}

// Loops that cross or touch: split every edge where it meets another, cancel
// edges covered an even number of times, turn each remaining edge so the
// region is on its left and trace the loops, turning as far right as possible
// at each point so that loops touching in a point come out separate.
std::vector<Loop> ResolveCrossings(const std::vector<Loop>& loops, bool snap) {
    // cuts[i] collects every point where edge i must be split: proper crossings on both edges, and
    // the endpoints of one edge that lie on the other.
    const std::vector<Edge2> edges = EdgesOf(loops);
    std::vector<std::vector<V2>> cuts(edges.size());
    ForEachCandidatePair(edges, [&](uint32_t i, uint32_t j) {
        const Edge2& e = edges[i];
        const Edge2& g = edges[j];
        const double o1 = Orient(e.a, e.b, g.a), o2 = Orient(e.a, e.b, g.b);
        const double o3 = Orient(g.a, g.b, e.a), o4 = Orient(g.a, g.b, e.b);
        // The strict sign tests exclude parallel edges, so Cross(d, h) below is never zero.
        if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0))) {
            const V2 d = e.b - e.a, h = g.b - g.a;
            // Line intersection as a fraction t along e. For e (0,0)→(2,0) and g (1,-1)→(1,1):
            // Cross((1,-1), (0,2)) = 2 and Cross((2,0), (0,2)) = 4, so t = 0.5 and p = (1,0).
            const double t = Cross(g.a - e.a, h) / Cross(d, h);
            V2 p{e.a.x + t * d.x, e.a.y + t * d.y};
            // Snapping rounds to the nearest grid point, unlike Quantize, which truncates. The
            // same snapped point goes to both edges, so their pieces still meet.
            if (snap) p = {std::round(p.x * kGrid2D) / kGrid2D, std::round(p.y * kGrid2D) / kGrid2D};
            cuts[i].push_back(p);
            cuts[j].push_back(p);
        }
        // An endpoint touching the other edge cuts only the edge it lies on; the endpoint itself
        // already ends its own edge.
        if (o1 == 0 && OnSegment(e.a, e.b, g.a)) cuts[i].push_back(g.a);
        if (o2 == 0 && OnSegment(e.a, e.b, g.b)) cuts[i].push_back(g.b);
        if (o3 == 0 && OnSegment(g.a, g.b, e.a)) cuts[j].push_back(e.a);
        if (o4 == 0 && OnSegment(g.a, g.b, e.b)) cuts[j].push_back(e.b);
        return false;
    });

    // Points are merged by exact coordinates, so pieces cut from different edges at the same point
    // share one id and can be followed from one to the next.
    std::map<std::pair<double, double>, uint32_t> ids;
    std::vector<V2> points;
    auto id = [&](V2 p) {
        auto [it, added] = ids.try_emplace({p.x, p.y}, static_cast<uint32_t>(points.size()));
        if (added) points.push_back(p);
        return it->second;
    };
    // Pieces are keyed by their sorted id pair, ignoring direction. Two loops sharing an edge, or
    // an edge running back over another, then land on the same key.
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> cover;  // undirected piece -> times covered
    for (size_t i = 0; i < edges.size(); ++i) {
        const Edge2& e = edges[i];
        const V2 d = e.b - e.a;
        const double len2 = Dot(d, d);
        std::vector<std::pair<double, V2>> along{{0.0, e.a}, {1.0, e.b}};
        // Each cut is placed by its projection onto the edge, from 0 at a to 1 at b. len2 is
        // non-zero because CleanLoop has already removed repeated neighbouring points.
        for (const V2 p : cuts[i]) along.push_back({Dot(p - e.a, d) / len2, p});
        std::sort(along.begin(), along.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        uint32_t prev = id(along[0].second);
        for (size_t k = 1; k < along.size(); ++k) {
            const uint32_t cur = id(along[k].second);
            // A cut that coincides with an endpoint or with another cut would give a zero-length
            // piece; it is skipped.
            if (cur == prev) continue;
            ++cover[{std::min(prev, cur), std::max(prev, cur)}];
            prev = cur;
        }
    }
    struct Piece {
        uint32_t from, to;
    };
    std::vector<Piece> pieces;
    // Even-odd: a piece covered an even number of times separates equal parity on both sides and
    // vanishes. The ordered map keeps the piece order deterministic.
    for (const auto& [key, count] : cover) {
        if (count % 2 == 1) pieces.push_back({key.first, key.second});
    }
    // Which side is inside: count crossings of a ray from the piece's middle
    // towards the side it faces most squarely.
    for (Piece& p : pieces) {
        const V2 a = points[p.from], b = points[p.to];
        const V2 m{(a.x + b.x) / 2, (a.y + b.y) / 2};
        // The ray runs along x for pieces steeper than 45 degrees and along y otherwise, so it
        // never runs along the piece it starts from. It is tested against all other kept pieces
        // with the same half-open rule as PointInLoop.
        const bool rayX = std::fabs(b.y - a.y) >= std::fabs(b.x - a.x);
        bool odd = false;
        for (const Piece& q : pieces) {
            if (&q == &p) continue;
            const V2 c = points[q.from], d = points[q.to];
            if (rayX) {
                if ((c.y > m.y) != (d.y > m.y)) {
                    const double x = c.x + (m.y - c.y) * (d.x - c.x) / (d.y - c.y);
                    if (x > m.x) odd = !odd;
                }
            } else if ((c.x > m.x) != (d.x > m.x)) {
                const double y = c.y + (m.x - c.x) * (d.y - c.y) / (d.x - c.x);
                if (y > m.y) odd = !odd;
            }
        }
        // The ray's side is on the piece's left when the piece runs down (x ray) or right (y ray).
        const bool rayOnLeft = rayX ? b.y < a.y : b.x > a.x;
        // The piece is reversed when the inside is not on its left. For example, (0,0)→(0,1) with
        // an odd count on the +x side has rayOnLeft false, so it becomes (0,1)→(0,0), whose left
        // faces +x.
        if (odd != rayOnLeft) std::swap(p.from, p.to);
    }
    // For each point, the pieces that now leave it. The trace below chooses among these.
    std::vector<std::vector<uint32_t>> out(points.size());
    for (uint32_t i = 0; i < pieces.size(); ++i) out[pieces[i].from].push_back(i);
    std::vector<bool> used(pieces.size(), false);
    std::vector<Loop> result;
    // Each piece that is not yet used starts a trace. Pieces reached by an earlier trace are never
    // reused, so every piece belongs to at most one output loop.
    for (uint32_t start = 0; start < pieces.size(); ++start) {
        if (used[start]) continue;
        Loop loop;
        uint32_t cur = start;
        bool closed = false;
        // The trace is bounded by the piece count plus one step. It stops at a dead end or at a
        // piece already used; only traces that come back to their starting piece are kept.
        for (size_t guard = 0; guard <= pieces.size(); ++guard) {
            used[cur] = true;
            loop.push_back(points[pieces[cur].from]);
            const V2 v = points[pieces[cur].to];
            const V2 back = points[pieces[cur].from] - v;
            // bestAngle starts above 2π, so the first candidate always beats it.
            int64_t best = -1;
            double bestAngle = 10;
            for (const uint32_t e : out[pieces[cur].to]) {
                const V2 dir = points[pieces[e].to] - v;
                // ang is the counter-clockwise angle from the candidate's direction to the way
                // back, in (0, 2π], and the smallest wins. A candidate running straight back along
                // the arrival gets 2π, so it is taken only when nothing else leaves the point.
                double ang = std::atan2(Cross(dir, back), Dot(back, dir));
                if (ang <= 0) ang += 2 * kPi;
                if (ang < bestAngle) {
                    bestAngle = ang;
                    best = e;
                }
            }
            // A dead end, where no piece leaves the point, can happen when rounding loses a piece.
            // The partial loop is dropped.
            if (best < 0) break;
            if (static_cast<uint32_t>(best) == start) {
                closed = true;
                break;
            }
            // Reaching a used piece other than the start means the walk cannot close, so the trace
            // is abandoned.
            if (used[static_cast<size_t>(best)]) break;
            cur = static_cast<uint32_t>(best);
        }
        // Unclosed traces are discarded, so their pieces add no area to the region.
        if (closed) result.push_back(std::move(loop));
    }
    return result;
}

// The even-odd region of the paths, normalised (see above). `snap`: put new
// crossing points on the 2D grid, as OpenSCAD's clipper does.
std::vector<Loop> NormalizeRegion(std::vector<Loop> paths, bool snap) {
    // A loop that cleans away to nothing is dropped before the edges are built, so later code
    // never sees an empty or two-point loop.
    std::vector<Loop> loops;
    for (Loop& p : paths) {
        CleanLoop(p);  // (a crossing loop may have no signed area and still cover some)
        if (!p.empty()) loops.push_back(std::move(p));
    }
    // Nothing left: an empty region, with no edges to test.
    if (loops.empty()) return loops;
    const std::vector<Edge2> edges = EdgesOf(loops);
    // Any improper touch, including two loops sharing a single point, sends every loop through the
    // full resolution; only fully separate loops take the cheaper path.
    const bool crossing = ForEachCandidatePair(
        edges, [&](uint32_t i, uint32_t j) { return Touch(edges[i], edges[j], loops); });
    if (crossing) {
        loops = ResolveCrossings(loops, snap);
    } else {
        // Simple loops apart from each other: a loop inside an odd number of
        // others is a hole.
        for (size_t i = 0; i < loops.size(); ++i) {
            // The loops do not touch, so any point of a loop decides whether it lies inside
            // another; the first point is used.
            int depth = 0;
            for (size_t j = 0; j < loops.size(); ++j) {
                // A loop nested in one other is a hole; one nested in two is an island inside that
                // hole, and so on.
                if (j != i && PointInLoop(loops[i][0], loops[j])) ++depth;
            }
            const bool wantCcw = depth % 2 == 0;
            if ((Area2(loops[i]) > 0) != wantCcw) std::reverse(loops[i].begin(), loops[i].end());
        }
    }
    // Resolution leaves collinear points where edges were cut, and these are cleaned again. Loops
    // whose area cancels to exactly zero are dropped as well.
    std::vector<Loop> clean;
    for (Loop& l : loops) {
        CleanLoop(l);
        if (!l.empty() && Area2(l) != 0) clean.push_back(std::move(l));
    }
    return clean;
}

// ---------------------------------------------------------------------------
// Triangulation of a normalised region by ear clipping, holes first joined to
// their outer loop by a bridge. The triangles use the loops' own points
// (indices into the loops laid end to end), so the caps meet the walls exactly.

struct EarNode {
    // id is the triangle index this point emits, its position in the loops laid end to end.
    // Split's copies carry the same id, so both sides of a bridge emit the same vertex.
    uint32_t id;
    V2 p;
    // prev and next are indices into EarPolygon::nodes, forming a doubly linked ring.
    uint32_t prev, next;
};

struct EarPolygon {
    std::vector<EarNode> nodes;

    // Appends the loop as a closed ring and returns its first node. With start 10 and four points,
    // node 10 has prev 13 and next 11.
    uint32_t AddRing(const Loop& loop, uint32_t firstId) {
        const uint32_t start = static_cast<uint32_t>(nodes.size());
        const uint32_t n = static_cast<uint32_t>(loop.size());
        for (uint32_t i = 0; i < n; ++i) {
            nodes.push_back({firstId + i, loop[i], start + (i + n - 1) % n, start + (i + 1) % n});
        }
        return start;
    }

    // Links hole point h to outer point o with a two-way cut.
    void Split(uint32_t o, uint32_t h) {
        // Both ends are copied before any link changes, so each copy keeps the old neighbours it
        // needs. Afterwards the ring runs o → h, round the hole, then hp → h2 → o2 → o's old next,
        // crossing the bridge once in each direction.
        const uint32_t o2 = static_cast<uint32_t>(nodes.size());
        nodes.push_back(nodes[o]);
        const uint32_t h2 = static_cast<uint32_t>(nodes.size());
        nodes.push_back(nodes[h]);
        const uint32_t on = nodes[o].next, hp = nodes[h].prev;
        nodes[o].next = h;
        nodes[h].prev = o;
        nodes[o2].next = on;
        nodes[on].prev = o2;
        nodes[h2].next = o2;
        nodes[o2].prev = h2;
        nodes[hp].next = h2;
        nodes[h2].prev = hp;
    }
};

// The boundary counts as inside. The test assumes a, b, c run counter-clockwise; in clockwise
// order only points on the boundary can pass.
bool InTriangle(V2 a, V2 b, V2 c, V2 p) {
    return Orient(a, b, p) >= 0 && Orient(b, c, p) >= 0 && Orient(c, a, p) >= 0;
}

// Whether the bridge from polygon point n towards h leaves n into the inside.
bool LocallyInside(const EarPolygon& poly, uint32_t n, V2 h) {
    // At a convex corner, h must lie within the wedge between next and prev. At a reflex corner, h
    // passes unless it lies strictly inside the outside wedge.
    const V2 p = poly.nodes[n].p, prev = poly.nodes[poly.nodes[n].prev].p, next = poly.nodes[poly.nodes[n].next].p;
    if (Orient(prev, p, next) >= 0) return Orient(p, next, h) >= 0 && Orient(p, h, prev) >= 0;
    return !(Orient(p, prev, h) > 0 && Orient(p, h, next) > 0);
}

// The outer point to bridge hole point h (the hole's rightmost) to: cast a ray
// to +x, take the first edge it meets (one running up: the region is on its
// left), then among the points in the triangle between the ray and that
// edge's far end the one seen at the smallest angle from the ray.
uint32_t FindBridge(const EarPolygon& poly, uint32_t start, V2 h) {
    // hit is the node chosen on the first edge met; hitX is the x where the ray crosses it, or
    // infinity when none has been found.
    uint32_t hit = UINT32_MAX;
    double hitX = std::numeric_limits<double>::infinity();
    uint32_t n = start;
    do {
        const EarNode& a = poly.nodes[n];
        const EarNode& b = poly.nodes[a.next];
        // Only upward edges spanning h's height are considered, ends included. An upward edge has
        // the region on its left, which is the side h looks from.
        if (a.p.y <= h.y && h.y <= b.p.y && a.p.y < b.p.y) {
            const double x = a.p.x + (h.y - a.p.y) * (b.p.x - a.p.x) / (b.p.y - a.p.y);
            if (x >= h.x && x < hitX) {
                hitX = x;
                // The end of the hit edge with the larger x becomes the first candidate, since it
                // lies on or beyond the ray.
                hit = a.p.x > b.p.x ? n : a.next;
                // When the edge passes through h itself (the hole touches the outer loop there),
                // that shared node is the bridge, so the cut has zero length.
                if (a.p == h) hit = n;
                if (b.p == h) hit = a.next;
            }
        }
        n = a.next;
    } while (n != start);
    if (hit == UINT32_MAX) return UINT32_MAX;
    const V2 m = poly.nodes[hit].p;
    // A bridge to the same point needs no search: Split then joins the rings at the shared point.
    if (m == h) return hit;
    // i is where the ray meets the edge. Any point that could block the straight bridge from h to
    // m lies in the triangle h, i, m.
    const V2 i{hitX, h.y};
    uint32_t best = hit;
    // m's own slope from h, or infinity when m is not strictly right of h or the bridge would
    // leave m outside the region. Any valid point in the triangle can then replace it.
    double bestTan = m.x > h.x && LocallyInside(poly, hit, h) ? std::fabs(m.y - h.y) / (m.x - h.x)
                                                               : std::numeric_limits<double>::infinity();
    double bestDist = Dot(m - h, m - h);
    n = start;
    do {
        const EarNode& q = poly.nodes[n];
        // Both windings of the triangle are tested, since h, i, m may run either way depending on
        // whether m lies above or below the ray.
        if (n != hit && q.p.x >= h.x && q.p.x <= m.x && !(q.p == h) &&
            (InTriangle(h, i, m, q.p) || InTriangle(h, m, i, q.p)) && LocallyInside(poly, n, h)) {
            const double tan =
                q.p.x > h.x ? std::fabs(q.p.y - h.y) / (q.p.x - h.x) : std::numeric_limits<double>::infinity();
            const double dist = Dot(q.p - h, q.p - h);
            // The smallest slope wins, meaning the point closest in angle to the ray; ties go to
            // the nearer point.
            if (tan < bestTan || (tan == bestTan && dist < bestDist)) {
                best = n;
                bestTan = tan;
                bestDist = dist;
            }
        }
        n = q.next;
    } while (n != start);
    // The result is UINT32_MAX only when the ray met no upward edge, and TriangulateRegion then
    // skips that hole.
    return best;
}

void EarClip(EarPolygon& poly, uint32_t start, std::vector<uint32_t>& out) {
    auto& nd = poly.nodes;
    // The ring length is counted once. Each clip lowers it by one, and the loop stops at three.
    uint32_t count = 1;
    for (uint32_t n = nd[start].next; n != start; n = nd[n].next) ++count;
    // Passes loosen the test. Pass 0 needs a strictly convex corner with no blocking point; pass 1
    // also allows a flat corner; pass 2 accepts any convex corner without the blocking test; pass
    // 3 and later accept anything.
    auto isEar = [&](uint32_t e, int pass) {
        const V2 a = nd[nd[e].prev].p, b = nd[e].p, c = nd[nd[e].next].p;
        const double area = Orient(a, b, c);
        // A corner turning clockwise is reflex; its triangle would lie outside the polygon.
        if (pass == 0 && area <= 0) return false;
        if (pass == 1 && area < 0) return false;
        if (pass >= 3) return true;
        if (pass == 2) return area > 0;
        if (area == 0) return true;  // a flat corner: a zero-area triangle keeps the cap closed
        // The scan covers every ring node except the triangle's three. Nodes equal to a corner are
        // skipped because bridge copies repeat points and must not block their own ears.
        for (uint32_t n = nd[nd[e].next].next; n != nd[e].prev; n = nd[n].next) {
            const V2 p = nd[n].p;
            if (p == a || p == b || p == c) continue;
            if (Orient(nd[nd[n].prev].p, p, nd[nd[n].next].p) > 0) continue;  // convex points cannot block
            if (InTriangle(a, b, c, p)) return false;
        }
        return true;
    };
    uint32_t ear = start;
    int pass = 0;
    uint32_t sinceClip = 0;
    while (count > 3) {
        if (isEar(ear, pass)) {
            const uint32_t prev = nd[ear].prev, next = nd[ear].next;
            out.push_back(nd[prev].id);
            out.push_back(nd[ear].id);
            out.push_back(nd[next].id);
            nd[prev].next = next;
            nd[next].prev = prev;
            --count;
            // Continuing from the next node moves the clipping round the ring instead of returning
            // to one spot.
            ear = next;
            sinceClip = 0;
            pass = 0;
            continue;
        }
        ear = nd[ear].next;
        // A full lap without a clip raises the pass, and a successful clip resets it to 0.
        // Degenerate rings therefore still reach three nodes.
        if (++sinceClip > count) {
            ++pass;  // no ear this time round: accept flatter, then anything (degenerate input)
            sinceClip = 0;
        }
    }
    // The last three nodes form the final triangle. A square, for example, has one ear clipped and
    // then ends with this triangle.
    out.push_back(nd[nd[ear].prev].id);
    out.push_back(nd[ear].id);
    out.push_back(nd[nd[ear].next].id);
}

// True when no corner turns clockwise; collinear corners are allowed. A clockwise loop fails
// unless it is all collinear, which keeps the fan path to counter-clockwise loops.
bool IsConvex(const Loop& l) {
    for (size_t i = 0, n = l.size(); i < n; ++i) {
        if (Orient(l[i], l[(i + 1) % n], l[(i + 2) % n]) < 0) return false;
    }
    return true;
}

// Triangles (counter-clockwise) over the region, as indices into its loops
// laid end to end.
std::vector<uint32_t> TriangulateRegion(const std::vector<Loop>& loops) {
    // out holds triangle indices into the loops laid end to end, the same numbering that
    // LinearExtrudeD and RotateExtrudeD give their first ring of vertices.
    std::vector<uint32_t> out;
    // firstId[i] is where loop i starts in that numbering. Loops of sizes 4 and 3 start at 0 and
    // 4.
    std::vector<uint32_t> firstId(loops.size());
    uint32_t total = 0;
    for (size_t i = 0; i < loops.size(); ++i) {
        firstId[i] = total;
        total += static_cast<uint32_t>(loops[i].size());
    }
    // Normalised loops with positive area are outer loops; all the others are holes.
    std::vector<size_t> outers;
    std::vector<double> area(loops.size());
    for (size_t i = 0; i < loops.size(); ++i) {
        area[i] = Area2(loops[i]);
        if (area[i] > 0) outers.push_back(i);
    }
    std::vector<std::vector<size_t>> holesOf(loops.size());
    for (size_t i = 0; i < loops.size(); ++i) {
        if (area[i] > 0) continue;
        // The midpoint of a hole's first edge is tested rather than a vertex, because a hole may
        // touch its outer loop at a vertex, and the midpoint is away from such a shared point.
        const V2 a = loops[i][0], b = loops[i][1];
        const V2 m{(a.x + b.x) / 2, (a.y + b.y) / 2};
        size_t owner = SIZE_MAX;
        for (const size_t o : outers) {
            // The smallest containing outer loop is the innermost one, which is the loop that
            // actually surrounds this hole.
            if (PointInLoop(m, loops[o]) && (owner == SIZE_MAX || area[o] < area[owner])) owner = o;
        }
        if (owner != SIZE_MAX) {
            holesOf[owner].push_back(i);
        } else {
            // A hole with no outer loop (numerical trouble): cover it on its own
            // so the surface still closes.
            Loop r(loops[i].rbegin(), loops[i].rend());
            // The orphan hole is reversed to counter-clockwise, clipped as an outer ring with ids
            // 0..n-1, then mapped back.
            EarPolygon poly;
            const uint32_t s = poly.AddRing(r, 0);
            std::vector<uint32_t> tris;
            EarClip(poly, s, tris);
            const uint32_t n = static_cast<uint32_t>(r.size());
            for (size_t t = 0; t < tris.size(); t += 3) {
                // Position k in the reversed ring is n-1-k in the original loop. Each triangle's
                // vertex order is also reversed, so it winds clockwise like the hole itself.
                for (int k = 2; k >= 0; --k) out.push_back(firstId[i] + (n - 1 - tris[t + static_cast<size_t>(k)]));
            }
        }
    }
    // Holes are only joined to the outer loop that owns them, and each outer loop is triangulated
    // separately.
    for (const size_t o : outers) {
        const Loop& outer = loops[o];
        // A convex loop without holes is fanned from its first point. A square's points 0,1,2,3
        // give (0,1,2) and (0,2,3).
        if (holesOf[o].empty() && IsConvex(outer)) {
            for (uint32_t k = 1; k + 1 < outer.size(); ++k) {
                out.push_back(firstId[o]);
                out.push_back(firstId[o] + k);
                out.push_back(firstId[o] + k + 1);
            }
            continue;
        }
        EarPolygon poly;
        const uint32_t start = poly.AddRing(outer, firstId[o]);
        // Holes from the right: the ray from a hole's rightmost point then
        // meets only the outer loop or holes already joined to it.
        struct HoleStart {
            double x;
            uint32_t node;
        };
        std::vector<HoleStart> holes;
        for (const size_t h : holesOf[o]) {
            const uint32_t s = poly.AddRing(loops[h], firstId[h]);
            // The hole's rightmost point, with ties going to the lower y. FindBridge casts its ray
            // from here.
            uint32_t right = s;
            for (uint32_t k = 0; k < loops[h].size(); ++k) {
                const V2 p = poly.nodes[s + k].p, r = poly.nodes[right].p;
                if (p.x > r.x || (p.x == r.x && p.y < r.y)) right = s + k;
            }
            holes.push_back({poly.nodes[right].p.x, right});
        }
        // Rightmost holes first, so each ray meets only the outer ring or holes already spliced
        // into it.
        std::sort(holes.begin(), holes.end(), [](const HoleStart& a, const HoleStart& b) { return a.x > b.x; });
        // Every hole adds its nodes to the same poly, and Split links it into the ring that starts
        // at `start`.
        for (const HoleStart& h : holes) {
            const uint32_t bridge = FindBridge(poly, start, poly.nodes[h.node].p);
            if (bridge == UINT32_MAX) continue;
            poly.Split(bridge, h.node);
        }
        EarClip(poly, start, out);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Meshes.

struct MeshD {
    // Points are stored in double precision until ToMesh narrows them to float.
    std::vector<V3> points;
    std::vector<uint32_t> triangles;

    // Returns the new point's index; there is no merging of equal points.
    uint32_t Add(V3 p) {
        points.push_back(p);
        return static_cast<uint32_t>(points.size() - 1);
    }
    void Tri(uint32_t a, uint32_t b, uint32_t c) {
        // Triangles that name one index twice are dropped. This removes the degenerate halves of
        // side quads at apexes and on the rotation axis. Distinct indices at the same position
        // still pass.
        if (a == b || b == c || a == c) return;
        triangles.push_back(a);
        triangles.push_back(b);
        triangles.push_back(c);
    }
};

// Sums a·(b×c)/6 over the triangles. For a closed surface with outward faces this is the enclosed
// volume: positive, 1 for CubeD(1, 1, 1, false). It is negative when the faces point inward.
double SignedVolume(const MeshD& m) {
    double v = 0;
    for (size_t t = 0; t < m.triangles.size(); t += 3) {
        const V3 a = m.points[m.triangles[t]], b = m.points[m.triangles[t + 1]], c = m.points[m.triangles[t + 2]];
        v += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
    }
    return v / 6;
}

// Swapping the last two indices reverses each triangle's winding and so its facing.
void FlipTriangles(std::vector<uint32_t>& tris) {
    for (size_t t = 0; t < tris.size(); t += 3) std::swap(tris[t + 1], tris[t + 2]);
}

// Positions are narrowed to float as x, y, z triples; triangle indices are copied unchanged.
Mesh ToMesh(const MeshD& m) {
    Mesh out;
    out.positions.reserve(m.points.size() * 3);
    for (const V3 p : m.points) {
        out.positions.push_back(static_cast<float>(p.x));
        out.positions.push_back(static_cast<float>(p.y));
        out.positions.push_back(static_cast<float>(p.z));
    }
    out.triangles = m.triangles;
    return out;
}

// With center, the box spans -s/2 to s/2 on each axis; otherwise it spans 0 to s.
MeshD CubeD(double sx, double sy, double sz, bool center) {
    MeshD m;
    const double x0 = center ? -sx / 2 : 0, y0 = center ? -sy / 2 : 0, z0 = center ? -sz / 2 : 0;
    // Bit 0 of the corner index selects x, bit 1 y and bit 2 z, so corner 5 is (x0+sx, y0, z0+sz).
    for (int i = 0; i < 8; ++i) m.Add({x0 + ((i & 1) ? sx : 0), y0 + ((i & 2) ? sy : 0), z0 + ((i & 4) ? sz : 0)});
    // Each quad is wound counter-clockwise seen from outside. The bottom face 0,2,3,1, for
    // example, is clockwise seen from above.
    const uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        m.Tri(q[0], q[1], q[2]);
        m.Tri(q[0], q[2], q[3]);
    }
    return m;
}

// n points starting on +x and running counter-clockwise. SinCosDeg makes points that fall on an
// axis exact: n = 4 gives (r,0), (0,r), (-r,0), (0,-r).
Loop CirclePoints(double r, int n) {
    Loop l(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        double s, c;
        // The angle is computed afresh as 360·i/n for each point, not accumulated, so errors do
        // not add up round the circle.
        SinCosDeg(360.0 * i / n, s, c);
        l[static_cast<size_t>(i)] = {r * c, r * s};
    }
    return l;
}

// A sphere of rings stacked from top to bottom, each a full circle of n points.
MeshD SphereD(double r, int n) {
    MeshD m;
    // rings = ceil(n/2). For n = 5 there are 3 rings, at polar angles 30, 90 and 150 degrees; the
    // half-step offset keeps any ring off the poles.
    const int rings = (n + 1) / 2;
    for (int i = 0; i < rings; ++i) {
        double s, c;
        // s is the ring's distance from the axis and c its height, each as a fraction of r.
        SinCosDeg(180.0 * (i + 0.5) / rings, s, c);
        for (const V2 p : CirclePoints(r * s, n)) m.Add({p.x, p.y, r * c});
    }
    const uint32_t un = static_cast<uint32_t>(n);
    // The caps are fans over the top and bottom rings, not poles, so the sphere has n·rings
    // vertices. Sphere's vertex-limit check estimates exactly this count.
    for (uint32_t j = 1; j + 1 < un; ++j) m.Tri(0, j, j + 1);  // top cap
    const uint32_t last = static_cast<uint32_t>(rings - 1) * un;
    // The bottom fan runs the other way round so it faces down.
    for (uint32_t j = 1; j + 1 < un; ++j) m.Tri(last, last + j + 1, last + j);
    // Each band between ring i and ring i+1 is split into two triangles per quad, with j+1
    // wrapping to 0 to close the band.
    for (uint32_t i = 0; i + 1 < static_cast<uint32_t>(rings); ++i) {
        for (uint32_t j = 0; j < un; ++j) {
            const uint32_t u0 = i * un + j, u1 = i * un + (j + 1) % un;
            const uint32_t l0 = u0 + un, l1 = u1 + un;
            m.Tri(u0, l0, l1);
            m.Tri(u0, l1, u1);
        }
    }
    return m;
}

// A zero radius collapses that end's ring to one apex point on the axis. Cylinder refuses the case
// where both ends are zero.
MeshD CylinderD(double h, double r1, double r2, bool center, int n) {
    MeshD m;
    const double z0 = center ? -h / 2 : 0, z1 = center ? h / 2 : h;
    const uint32_t un = static_cast<uint32_t>(n);
    uint32_t bottom = 0, top = 0;
    // The two ends are tested independently, so a cone can point up or down.
    const bool bottomApex = r1 == 0, topApex = r2 == 0;
    if (bottomApex) {
        bottom = m.Add({0, 0, z0});
    } else {
        bottom = 0;
        for (const V2 p : CirclePoints(r1, n)) m.Add({p.x, p.y, z0});
    }
    top = static_cast<uint32_t>(m.points.size());
    if (topApex) {
        m.Add({0, 0, z1});
    } else {
        for (const V2 p : CirclePoints(r2, n)) m.Add({p.x, p.y, z1});
    }
    // An apex end gets no cap; the side triangles already close at the apex point.
    if (!bottomApex) {
        for (uint32_t j = 1; j + 1 < un; ++j) m.Tri(bottom, bottom + j + 1, bottom + j);
    }
    if (!topApex) {
        for (uint32_t j = 1; j + 1 < un; ++j) m.Tri(top, top + j, top + j + 1);
    }
    // At an apex end b0 equals b1 (or t0 equals t1), so Tri drops one triangle of the pair and the
    // side becomes a fan.
    for (uint32_t j = 0; j < un; ++j) {
        const uint32_t k = (j + 1) % un;
        const uint32_t b0 = bottomApex ? bottom : bottom + j, b1 = bottomApex ? bottom : bottom + k;
        const uint32_t t0 = topApex ? top : top + j, t1 = topApex ? top : top + k;
        m.Tri(b0, b1, t1);
        m.Tri(b0, t1, t0);
    }
    return m;
}

// The linear_extrude's slices when the file gives none (or none above 0):
// twisted: as a helix of the shape's farthest point needs them; scaled unevenly
// without twist: as the farthest-moving point's slanted path needs them.
struct SliceInput {
    // Filled from the extrusion's arguments and the bounds of its 2D tree, for AutoSlices to read.
    double height = 0, twist = 0, sx = 1, sy = 1;
    double maxRadius = 0;  // of the shape's points
    double maxDelta = 0;   // the farthest any point moves from bottom to top in x, y
    double fn = 0, fs = 2, fa = 12;
};

// The length of the flat spiral from radius r0 to r1 over `angle` radians.
double SpiralLength(double r0, double r1, double angle) {
    // With no turn, the path runs straight outward and its length is just the change in radius.
    if (angle == 0) return std::fabs(r1 - r0);
    // Arc length of a spiral whose radius changes linearly in t ∈ [0,1]: ∫ sqrt(dr² + r²·angle²)
    // dt. With r0 = r1 = 1 and angle 2π the result is 2π, a circle's circumference.
    const int steps = 4096;  // Simpson's rule; the integrand is smooth
    const double dr = r1 - r0;
    auto f = [&](double t) {
        const double r = r0 + dr * t;
        return std::sqrt(dr * dr + r * r * angle * angle);
    };
    double sum = f(0) + f(1);
    // Simpson's weights: 1 at both ends, then alternately 4 and 2. Multiplying the sum by h/3,
    // with h = 1/steps, gives the division below.
    for (int i = 1; i < steps; ++i) sum += f(static_cast<double>(i) / steps) * (i % 2 ? 4 : 2);
    return sum / (3.0 * steps);
}

// A whole number of slices, kept in a double: a file's twist, $fn, $fa or $fs
// can ask for more than any int holds (or for infinitely many), which the
// caller refuses by the vertex limit before converting it.
double AutoSlices(const SliceInput& in) {
    // fs and fa are floored at 0.01, so the divisions below stay finite for zero or negative
    // settings.
    const double fs = std::max(in.fs, 0.01), fa = std::max(in.fa, 0.01);
    if (in.twist != 0) {
        const double twist = std::fabs(in.twist);
        // At least three slices a turn: half a turn in one slice cannot be told from its mirror.
        const double minSlices = std::max(std::ceil(twist / 120.0), 1.0);
        // A shape with no real radius gains nothing from extra slices. An infinite or NaN $fn also
        // stops here instead of producing a count of that size.
        if (in.maxRadius < kGridFine || !std::isfinite(in.fn)) return minSlices;
        // $fn counts slices per full turn: twist 90 with $fn 16 gives ceil(4) = 4.
        if (in.fn > 0) return std::max(std::ceil(twist / 360.0 * in.fn), minSlices);
        // The top's radius, as OpenSCAD takes it: an even scale s counts as
        // min(s, 1/s), an uneven one not at all.
        double s = 1;
        // A scale of 2 counts as 0.5, and 0.5 stays 0.5.
        if (in.sx == in.sy) s = in.sx <= 1 ? in.sx : 1 / in.sx;
        // The helix's horizontal length, traced by the farthest point as it turns and shrinks.
        const double arc = SpiralLength(in.maxRadius, in.maxRadius * s, twist * kPi / 180.0);
        const double along = std::sqrt(in.height * in.height + arc * arc);
        // The fewer of the $fa count and the $fs count is taken. For twist 360 and $fa 12,
        // faSlices is 30.
        const double faSlices = std::ceil(twist / fa);
        const double fsSlices = std::ceil(along / fs);
        return std::max(std::min(faSlices, fsSlices), minSlices);
    }
    // Without twist, only uneven scaling bends the side walls enough to need slices. Even scaling
    // keeps them flat, so it returns 1.
    if (in.sx != in.sy) {
        if (in.maxDelta < kGridFine) return 1;
        // Here $fn is the slice count itself, truncated: 7.9 gives 7.
        if (in.fn > 0) return std::max(std::trunc(in.fn), 1.0);
        // Height 10 and a point moving 5 across give sqrt(125) ≈ 11.18, so $fs 2 gives 6 slices.
        const double along = std::sqrt(in.height * in.height + in.maxDelta * in.maxDelta);
        return std::max(std::ceil(along / fs), 1.0);
    }
    return 1;
}

struct LinearParams {
    // These defaults hold until ExtrusionParams reads the node's arguments, and the slice count is
    // set last, in FinishExtrusion.
    double height = 100, twist = 0, sx = 1, sy = 1;
    bool center = false;
    int slices = 1;
};

// Extrudes a normalised region. Twisted or unevenly scaled sides are split
// along the shorter diagonal of each quad (in x, y); when the two are equal to
// 1e-5, along the one OpenSCAD takes: from each bottom point to the next top
// point going counter-clockwise round the loop when the twist is positive,
// the other one otherwise.
MeshD LinearExtrudeD(const std::vector<Loop>& loops, const std::vector<uint32_t>& caps, const LinearParams& p) {
    // Vertices are laid out slice by slice. The point at index i of the loops laid end to end, in
    // slice k, is vertex k·nv + i, so slice 0 shares the caps' numbering.
    MeshD m;
    uint32_t nv = 0;
    for (const Loop& l : loops) nv += static_cast<uint32_t>(l.size());
    const int slices = std::max(p.slices, 1);
    // When both scales are 0 the top shrinks to a single point, and that slice is replaced by one
    // apex vertex.
    const bool apex = p.sx == 0 && p.sy == 0;
    const double z0 = p.center ? -p.height / 2 : 0;
    // slices + 1 layers of vertices, from the bottom at k = 0 to the top at k = slices.
    for (int k = 0; k <= slices; ++k) {
        const double f = static_cast<double>(k) / slices;
        const double z = z0 + p.height * f;
        if (k == slices && apex) {
            m.Add({0, 0, z});
            break;
        }
        double s, c;
        // Each slice turns by -twist·f degrees, so a positive twist turns clockwise seen from
        // above. Twist 90 with 2 slices turns the middle slice by -45.
        SinCosDeg(-p.twist * f, s, c);
        // The scale moves linearly from 1 at the bottom to sx, sy at the top; both are applied
        // after the rotation.
        const double s1 = 1 + (p.sx - 1) * f, s2 = 1 + (p.sy - 1) * f;
        for (const Loop& l : loops) {
            for (const V2 q : l) m.Add({(c * q.x - s * q.y) * s1, (s * q.x + c * q.y) * s2, z});
        }
    }
    // at() maps every vertex of the top slice to the apex when there is one, so the side quads
    // there turn into single triangles.
    auto at = [&](int k, uint32_t i) { return (k == slices && apex) ? static_cast<uint32_t>(slices) * nv : k * nv + i; };
    // The bottom cap reuses the 2D triangles with the winding reversed, so it faces down.
    for (size_t t = 0; t < caps.size(); t += 3) m.Tri(caps[t], caps[t + 2], caps[t + 1]);
    if (!apex) {
        const uint32_t top = static_cast<uint32_t>(slices) * nv;
        // The top cap is the same triangles shifted to the last slice; it is left out at an apex.
        for (size_t t = 0; t < caps.size(); t += 3) m.Tri(top + caps[t], top + caps[t + 1], top + caps[t + 2]);
    }
    uint32_t first = 0;
    for (const Loop& l : loops) {
        const uint32_t n = static_cast<uint32_t>(l.size());
        // Whether this loop is an outer loop or a hole decides which diagonal a tie takes.
        const bool ccw = Area2(l) > 0;
        for (int k = 0; k < slices; ++k) {
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t j = (i + 1) % n;
                const uint32_t b0 = at(k, first + i), b1 = at(k, first + j);
                const uint32_t t0 = at(k + 1, first + i), t1 = at(k + 1, first + j);
                // Only at an apex do the two top corners coincide, leaving one triangle.
                if (t0 == t1) {
                    m.Tri(b0, b1, t0);
                    continue;
                }
                const V3 B0 = m.points[b0], B1 = m.points[b1], T0 = m.points[t0], T1 = m.points[t1];
                // The two diagonals are measured in x and y only: l1 runs from B0 to T1 and l2
                // from B1 to T0.
                const double l1 = std::hypot(B0.x - T1.x, B0.y - T1.y);
                const double l2 = std::hypot(B1.x - T0.x, B1.y - T0.y);
                // A tie is a difference of at most 1e-5 of the mean length. It catches quads that
                // are symmetric up to rounding.
                const bool tie = std::fabs(l1 - l2) <= 1e-5 * (l1 + l2) / 2;
                // The shorter diagonal wins; on a tie the choice follows the twist's sign and the
                // loop's direction.
                const bool firstDiagonal = tie ? (p.twist > 0) == ccw : l1 < l2;
                if (firstDiagonal) {
                    m.Tri(b0, b1, t1);
                    m.Tri(b0, t1, t0);
                } else {
                    m.Tri(b0, b1, t0);
                    m.Tri(b1, t1, t0);
                }
            }
        }
        first += n;
    }
    return m;
}

// Sweeps a normalised region (all on one side of the y axis) round the z axis.
// A full turn starts at 180 degrees; a part turn runs from 0 to `angle`, with
// caps. Points on the axis are shared by every ring.
MeshD RotateExtrudeD(const std::vector<Loop>& loops, const std::vector<uint32_t>& caps, double angle, bool full,
                     int segments) {
    // The profile's x becomes the radius and its y becomes z.
    MeshD m;
    std::vector<V2> flat;
    for (const Loop& l : loops) flat.insert(flat.end(), l.begin(), l.end());
    const uint32_t nv = static_cast<uint32_t>(flat.size());
    // A full turn uses segments rings and closes by wrapping the last ring back to ring 0. A part
    // turn needs segments + 1 rings, with both end rings kept for the caps.
    const int rings = full ? segments : segments + 1;
    std::vector<uint32_t> id(static_cast<size_t>(rings) * nv);
    std::vector<uint32_t> axisId(nv, UINT32_MAX);
    for (int r = 0; r < rings; ++r) {
        // Part turns step evenly from 0 to angle, so a negative angle sweeps the other way.
        const double phi = full ? 180.0 + 360.0 * r / segments : angle * r / segments;
        double s, c;
        SinCosDeg(phi, s, c);
        for (uint32_t i = 0; i < nv; ++i) {
            const V2 q = flat[i];
            // A profile point with x exactly 0 lies on the axis and maps to the same 3D point on
            // every ring, so it is made once and shared.
            if (q.x == 0) {
                if (axisId[i] == UINT32_MAX) axisId[i] = m.Add({0, 0, q.y});
                id[static_cast<size_t>(r) * nv + i] = axisId[i];
            } else {
                id[static_cast<size_t>(r) * nv + i] = m.Add({q.x * c, q.x * s, q.y});
            }
        }
    }
    // r % rings wraps ring `segments` back to ring 0 for a full turn. For a part turn r never
    // exceeds segments, which is rings − 1.
    auto at = [&](int r, uint32_t i) { return id[static_cast<size_t>(r % rings) * nv + i]; };
    if (!full) {
        // The start cap faces backwards and so is reversed. The end cap keeps the 2D winding.
        for (size_t t = 0; t < caps.size(); t += 3) m.Tri(at(0, caps[t]), at(0, caps[t + 2]), at(0, caps[t + 1]));
        for (size_t t = 0; t < caps.size(); t += 3)
            m.Tri(at(segments, caps[t]), at(segments, caps[t + 1]), at(segments, caps[t + 2]));
    }
    uint32_t first = 0;
    for (const Loop& l : loops) {
        const uint32_t n = static_cast<uint32_t>(l.size());
        for (int r = 0; r < segments; ++r) {
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t j = (i + 1) % n;
                const uint32_t b0 = at(r, first + i), b1 = at(r, first + j);
                const uint32_t t0 = at(r + 1, first + i), t1 = at(r + 1, first + j);
                // Quads touching the axis repeat an index, and Tri drops the degenerate half.
                m.Tri(b0, b1, t1);
                m.Tri(b0, t1, t0);
            }
        }
        first += n;
    }
    // The sweep's facing depends on the profile's side of the axis and the sign of the angle.
    // Checking the volume sign decides the orientation once, instead of case by case.
    if (SignedVolume(m) < 0) FlipTriangles(m.triangles);
    return m;
}

// ---------------------------------------------------------------------------
// Colours.

struct NamedColor {
    // rgb packs red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
    const char* name;
    uint32_t rgb;
};

// Searched in order by exact lowercase name. Some colours appear under two spellings.
constexpr NamedColor kColors[] = {
    {"aliceblue", 0xf0f8ff}, {"antiquewhite", 0xfaebd7}, {"aqua", 0x00ffff}, {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff}, {"beige", 0xf5f5dc}, {"bisque", 0xffe4c4}, {"black", 0x000000},
    {"blanchedalmond", 0xffebcd}, {"blue", 0x0000ff}, {"blueviolet", 0x8a2be2}, {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887}, {"cadetblue", 0x5f9ea0}, {"chartreuse", 0x7fff00}, {"chocolate", 0xd2691e},
    {"coral", 0xff7f50}, {"cornflowerblue", 0x6495ed}, {"cornsilk", 0xfff8dc}, {"crimson", 0xdc143c},
    {"cyan", 0x00ffff}, {"darkblue", 0x00008b}, {"darkcyan", 0x008b8b}, {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9}, {"darkgreen", 0x006400}, {"darkgrey", 0xa9a9a9}, {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b}, {"darkolivegreen", 0x556b2f}, {"darkorange", 0xff8c00}, {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000}, {"darksalmon", 0xe9967a}, {"darkseagreen", 0x8fbc8f}, {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f}, {"darkslategrey", 0x2f4f4f}, {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3}, {"deeppink", 0xff1493}, {"deepskyblue", 0x00bfff}, {"dimgray", 0x696969},
    {"dimgrey", 0x696969}, {"dodgerblue", 0x1e90ff}, {"firebrick", 0xb22222}, {"floralwhite", 0xfffaf0},
    {"forestgreen", 0x228b22}, {"fuchsia", 0xff00ff}, {"gainsboro", 0xdcdcdc}, {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700}, {"goldenrod", 0xdaa520}, {"gray", 0x808080}, {"green", 0x008000},
    {"greenyellow", 0xadff2f}, {"grey", 0x808080}, {"honeydew", 0xf0fff0}, {"hotpink", 0xff69b4},
    {"indianred", 0xcd5c5c}, {"indigo", 0x4b0082}, {"ivory", 0xfffff0}, {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa}, {"lavenderblush", 0xfff0f5}, {"lawngreen", 0x7cfc00}, {"lemonchiffon", 0xfffacd},
    {"lightblue", 0xadd8e6}, {"lightcoral", 0xf08080}, {"lightcyan", 0xe0ffff},
    {"lightgoldenrodyellow", 0xfafad2}, {"lightgray", 0xd3d3d3}, {"lightgreen", 0x90ee90},
    {"lightgrey", 0xd3d3d3}, {"lightpink", 0xffb6c1}, {"lightsalmon", 0xffa07a}, {"lightseagreen", 0x20b2aa},
    {"lightskyblue", 0x87cefa}, {"lightslategray", 0x778899}, {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xb0c4de}, {"lightyellow", 0xffffe0}, {"lime", 0x00ff00}, {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6}, {"magenta", 0xff00ff}, {"maroon", 0x800000}, {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd}, {"mediumorchid", 0xba55d3}, {"mediumpurple", 0x9370db},
    {"mediumseagreen", 0x3cb371}, {"mediumslateblue", 0x7b68ee}, {"mediumspringgreen", 0x00fa9a},
    {"mediumturquoise", 0x48d1cc}, {"mediumvioletred", 0xc71585}, {"midnightblue", 0x191970},
    {"mintcream", 0xf5fffa}, {"mistyrose", 0xffe4e1}, {"moccasin", 0xffe4b5}, {"navajowhite", 0xffdead},
    {"navy", 0x000080}, {"oldlace", 0xfdf5e6}, {"olive", 0x808000}, {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500}, {"orangered", 0xff4500}, {"orchid", 0xda70d6}, {"palegoldenrod", 0xeee8aa},
    {"palegreen", 0x98fb98}, {"paleturquoise", 0xafeeee}, {"palevioletred", 0xdb7093},
    {"papayawhip", 0xffefd5}, {"peachpuff", 0xffdab9}, {"peru", 0xcd853f}, {"pink", 0xffc0cb},
    {"plum", 0xdda0dd}, {"powderblue", 0xb0e0e6}, {"purple", 0x800080}, {"rebeccapurple", 0x663399},
    {"red", 0xff0000}, {"rosybrown", 0xbc8f8f}, {"royalblue", 0x4169e1}, {"saddlebrown", 0x8b4513},
    {"salmon", 0xfa8072}, {"sandybrown", 0xf4a460}, {"seagreen", 0x2e8b57}, {"seashell", 0xfff5ee},
    {"sienna", 0xa0522d}, {"silver", 0xc0c0c0}, {"skyblue", 0x87ceeb}, {"slateblue", 0x6a5acd},
    {"slategray", 0x708090}, {"slategrey", 0x708090}, {"snow", 0xfffafa}, {"springgreen", 0x00ff7f},
    {"steelblue", 0x4682b4}, {"tan", 0xd2b48c}, {"teal", 0x008080}, {"thistle", 0xd8bfd8},
    {"tomato", 0xff6347}, {"turquoise", 0x40e0d0}, {"violet", 0xee82ee}, {"wheat", 0xf5deb3},
    {"white", 0xffffff}, {"whitesmoke", 0xf5f5f5}, {"yellow", 0xffff00}, {"yellowgreen", 0x9acd32},
};

// Returns -1 for anything that is not a hex digit, which makes the caller refuse the colour.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A CSS/SVG colour name, "transparent", or #rgb, #rgba, #rrggbb, #rrggbbaa.
bool ParseColorName(const std::string& text, float rgba[4]) {
    // The number of digits after '#' chooses the form: 3 or 4 are one digit per channel, 6 or 8
    // are two.
    if (!text.empty() && text[0] == '#') {
        const size_t n = text.size() - 1;
        if (n != 3 && n != 4 && n != 6 && n != 8) return false;
        // per is the number of hex digits per channel: "#f80" has per 1, "#ff8800" has per 2.
        const size_t per = n <= 4 ? 1 : 2;
        float c[4] = {1, 1, 1, 1};
        for (size_t k = 0; k < n / per; ++k) {
            int v = 0;
            for (size_t d = 0; d < per; ++d) {
                const int h = HexDigit(text[1 + k * per + d]);
                if (h < 0) return false;
                v = v * 16 + h;
            }
            // One digit is repeated to fill the channel: f → 15·17 = 255 and 8 → 136, as "#f80"
            // means "#ff8800".
            if (per == 1) v *= 17;
            c[k] = static_cast<float>(v) / 255.0f;
        }
        // rgba is written only when every digit is valid; otherwise it is left untouched. Forms
        // without alpha keep alpha 1.
        std::memcpy(rgba, c, sizeof c);
        return true;
    }
    // Names are matched without regard to case: "Red" and "RED" both find "red".
    std::string lower;
    for (const char ch : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (lower == "transparent") {
        rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
        return true;
    }
    // Named colours are always opaque.
    for (const NamedColor& c : kColors) {
        if (lower == c.name) {
            rgba[0] = static_cast<float>((c.rgb >> 16) & 255) / 255.0f;
            rgba[1] = static_cast<float>((c.rgb >> 8) & 255) / 255.0f;
            rgba[2] = static_cast<float>(c.rgb & 255) / 255.0f;
            rgba[3] = 1;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Polyhedron faces: OpenSCAD lists them clockwise seen from outside; reversed,
// then cut into triangles in the face's own plane.

void TriangulateFace(const std::vector<V3>& pts, const std::vector<uint32_t>& face, MeshD& m) {
    // A triangle needs no projection; the indices are used in the order given.
    if (face.size() == 3) {
        m.Tri(face[0], face[1], face[2]);
        return;
    }
    V3 nrm;  // Newell's normal
    for (size_t i = 0; i < face.size(); ++i) {
        const V3 a = pts[face[i]], b = pts[face[(i + 1) % face.size()]];
        nrm.x += (a.y - b.y) * (a.z + b.z);
        nrm.y += (a.z - b.z) * (a.x + b.x);
        nrm.z += (a.x - b.x) * (a.y + b.y);
    }
    // Drop the normal's largest axis; keep the other two in right-handed order.
    const double ax = std::fabs(nrm.x), ay = std::fabs(nrm.y), az = std::fabs(nrm.z);
    // The face is projected onto the plane that drops the normal's largest axis. The remaining
    // pair is swapped when that normal component is negative, so the projected ring runs
    // counter-clockwise, as IsConvex and EarClip require.
    Loop ring;
    for (const uint32_t i : face) {
        const V3 p = pts[i];
        // A face in z = 0 whose normal points +z keeps (x, y); one whose normal points -z becomes
        // (y, x).
        if (az >= ax && az >= ay) ring.push_back(nrm.z >= 0 ? V2{p.x, p.y} : V2{p.y, p.x});
        else if (ax >= ay) ring.push_back(nrm.x >= 0 ? V2{p.y, p.z} : V2{p.z, p.y});
        else ring.push_back(nrm.y >= 0 ? V2{p.z, p.x} : V2{p.x, p.z});
    }
    std::vector<uint32_t> tris;
    // Convex faces are fanned from their first point. Others are ear-clipped; holes cannot occur,
    // since a face is a single ring.
    if (IsConvex(ring)) {
        for (uint32_t k = 1; k + 1 < ring.size(); ++k) {
            tris.push_back(0);
            tris.push_back(k);
            tris.push_back(k + 1);
        }
    } else {
        EarPolygon poly;
        EarClip(poly, poly.AddRing(ring, 0), tris);
    }
    // Ring positions map back through face to the polyhedron's point indices, so triangles share
    // vertices with neighbouring faces.
    for (size_t t = 0; t < tris.size(); t += 3) m.Tri(face[tris[t]], face[tris[t + 1]], face[tris[t + 2]]);
}

// ---------------------------------------------------------------------------
// The walk.

constexpr uint32_t kTop = UINT32_MAX;

// Copied into each frame and inherited by children, so a transform or colour applies only below
// the node that set it.
struct Ctx {
    Affine3 m;             // to world coordinates
    Affine2 a;             // inside an extrusion: to the extrusion's plane
    bool twoD = false;     // inside an extrusion
    // The colour is set once, by the outermost color node; inner ones are ignored, as Color shows.
    bool hasColor = false;
    float color[4] = {0, 0, 0, 1};
};

struct Part {
    // A default Part is empty. Combine drops empty parts or empties its result depending on the
    // operation.
    bool empty = true;
    uint32_t index = 0;  // a model node, or in 2D a node of the extrusion's 2D tree
};

struct Leaf2 {
    std::vector<Loop> loops;  // in the extrusion's plane, normalised
    bool hasColor = false;
    float color[4] = {0, 0, 0, 1};
    int32_t line = 0;
    // Set by QuantizeLeaves. FinishExtrusion renormalises only leaves with this flag, since grid
    // rounding can make loops touch or collapse.
    bool quantized = false;  // moved onto the grid since it was normalised
};

// A node of the extrusion's 2D tree. Leaf nodes point into Extrusion::leaves; other nodes list
// their children in Extrusion::nodes.
struct Node2 {
    ModelOp op = ModelOp::Leaf;
    uint32_t leaf = 0;
    // Children are always made before their parent, so they have lower indices. Bounds and
    // FinishExtrusion rely on this when they walk nodes in index order.
    std::vector<uint32_t> children;
};

struct Extrusion {
    // Selects RotateExtrudeD over LinearExtrudeD and changes how FinishExtrusion counts vertices.
    bool rotate = false;
    LinearParams lin;
    // A positive slice count from the file, capped by ExtrusionParams; otherwise 0, and AutoSlices
    // chooses.
    int slicesGiven = 0;  // 0: OpenSCAD's own count
    double angle = 360;
    double fn = 0, fs = 2, fa = 12;
    int32_t line = 0;
    std::vector<Leaf2> leaves;
    std::vector<Node2> nodes;
};

// Extrude frames finish through FinishExtrusion; the others through Combine.
enum class Kind : uint8_t { Union, Difference, Intersection, Extrude };

// One entry per statement being walked, replacing recursion. node is a file index, or kTop for the
// file's roots.
struct Frame {
    uint32_t node = kTop;
    Kind kind = Kind::Union;
    Ctx ctx;
    // The index of the next child to enter; the frame is finished once all children are entered.
    size_t next = 0;
    std::vector<Part> parts;
    // QuantizeLeaves starts here, so only leaves made inside this frame's subtree move onto the
    // grid.
    size_t leafStart = 0;  // 2D: the first leaf of this subtree
};

struct Bounds2 {
    bool empty = true;
    // maxR is the farthest distance from the origin. maxDelta is the farthest distance a point
    // moves under the top's scaling. minX and maxX bound x for rotate_extrude's side check.
    double maxR = 0, maxDelta = 0, minX = 0, maxX = 0;
};

// Holds the output being built, the walk's stack and the one extrusion in progress. Run drives it,
// and BuildModel returns out.
struct Builder {
    const CsgFile& file;
    std::string fileName;
    ModelBuild out;
    std::vector<Frame> stack;
    // A 3D node inside an extrusion is refused by Enter, so a second extrusion never starts while
    // one is open.
    Extrusion ext;  // the extrusion being read (they do not nest)

    // The limits in force, at most what an int counts (so a count they pass
    // converts); a limit that is not a number lets nothing through.
    double primitiveVertices = 0, modelVertices = 0;
    // Counted by MakeLeaf as leaves are made. TooBig adds each new primitive's estimate to it
    // before comparing with modelVertices.
    double madeVertices = 0;  // in the leaves made so far

    // Negative or NaN limits leave the fields at 0. Since every vertex count exceeds 0, such a
    // limit refuses everything.
    Builder(const CsgFile& f, std::string_view name, const ModelLimits& limits) : file(f), fileName(name) {
        constexpr double kMostCount = std::numeric_limits<int>::max();
        // Only the per-primitive limit is capped to int range, since counts passing it are
        // converted to int. The model limit may stay larger, even infinite.
        if (limits.primitiveVertices >= 0) primitiveVertices = std::min(limits.primitiveVertices, kMostCount);
        if (limits.modelVertices >= 0) modelVertices = limits.modelVertices;
    }

    // Errors and warnings are prefixed "FILE:LINE: ", without a column.
    std::string Where(int32_t line) const { return fileName + ":" + std::to_string(line) + ": "; }
    void Warn(const Node& n, const std::string& what) { out.warnings.push_back(Where(n.line) + what); }
    void Fail(const Node& n, const std::string& what) { out.errors.push_back(Where(n.line) + what); }

    // -- arguments: absent or undef gives the default; any other wrong kind is an error.
    const Value* Arg(const Node& n, std::string_view name, int pos) const {
        // An explicit undef counts as absent, so the caller's default applies.
        const Value* v = FindArgument(n, name, pos);
        return v && v->kind != Value::Kind::Undef ? v : nullptr;
    }
    void WrongKind(const Node& n, std::string_view name, const char* what) {
        Fail(n, n.name + ": argument '" + std::string(name) + "' must be " + what);
    }
    // inf and nan are refused here: a file's `inf` is a wrong-kind argument rather than an
    // infinite size.
    static bool IsNumber(const Value& v) { return v.kind == Value::Kind::Number && std::isfinite(v.number); }
    // out is untouched when the argument is absent or wrong. The return value tells callers
    // whether it was set, which is how r takes precedence over d.
    bool Number(const Node& n, std::string_view name, int pos, double& out) {
        const Value* v = Arg(n, name, pos);
        if (!v) return false;
        if (!IsNumber(*v)) {
            WrongKind(n, name, "a number");
            return false;
        }
        out = v->number;
        return true;
    }
    // A number is also accepted as a flag, with any non-zero value true; out is untouched
    // otherwise.
    void Flag(const Node& n, std::string_view name, int pos, bool& out) {
        const Value* v = Arg(n, name, pos);
        if (!v) return;
        if (v->kind == Value::Kind::Bool) out = v->boolean;
        else if (v->kind == Value::Kind::Number) out = v->number != 0;
        else WrongKind(n, name, "true or false");
    }
    // A number for all, or a vector of `count` numbers.
    bool Sizes(const Node& n, std::string_view name, int pos, size_t count, double* out) {
        // A single number fills every component, as cube(2) means a 2x2x2 cube. On failure out is
        // untouched, so the caller's defaults stand.
        const Value* v = Arg(n, name, pos);
        if (!v) return false;
        if (IsNumber(*v)) {
            for (size_t i = 0; i < count; ++i) out[i] = v->number;
            return true;
        }
        if (v->kind == Value::Kind::Vector && v->items.size() == count &&
            std::all_of(v->items.begin(), v->items.end(), IsNumber)) {
            for (size_t i = 0; i < count; ++i) out[i] = v->items[i].number;
            return true;
        }
        WrongKind(n, name, count == 3 ? "a number or a vector of 3 numbers" : "a number or a vector of 2 numbers");
        return false;
    }
    // Defaults are reset on every call, then overridden by named $fn, $fs and $fa only; these are
    // never read by position.
    void Resolution(const Node& n, double& fn, double& fs, double& fa) {
        fn = 0;
        fs = 2;
        fa = 12;
        Number(n, "$fn", -1, fn);
        Number(n, "$fs", -1, fs);
        Number(n, "$fa", -1, fa);
    }
    // Whether a primitive of this many vertices (a count in a double, which
    // may be past any int, infinite or not a number) is refused, with a
    // warning; one that passes fits an int.
    bool TooBig(const Node& n, double vertices) {
        // Written as !(≤) so that a NaN or infinite count is refused too.
        if (!(vertices <= primitiveVertices)) {
            Warn(n, n.name + ": more than " + std::to_string(static_cast<long long>(primitiveVertices)) +
                        " vertices; left out");
            return true;
        }
        // The whole-model limit counts vertices from leaves already made plus this one.
        if (!(madeVertices + vertices <= modelVertices)) {
            const double most = std::min(modelVertices, 9e18);  // printable; an infinite one is never passed
            Warn(n, n.name + ": the model would have more than " + std::to_string(static_cast<long long>(most)) +
                        " vertices; left out");
            return true;
        }
        return false;
    }

    // -- results
    Part MakeOp(ModelOp op, const std::vector<uint32_t>& kids) {
        // The children go at the end of the shared children array, and the node records their
        // range with first and count.
        Model& m = out.model;
        ModelNode node;
        node.op = op;
        node.first = static_cast<uint32_t>(m.children.size());
        node.count = static_cast<uint32_t>(kids.size());
        m.children.insert(m.children.end(), kids.begin(), kids.end());
        m.nodes.push_back(node);
        return {false, static_cast<uint32_t>(m.nodes.size() - 1)};
    }
    // The same as MakeOp, but in the extrusion's 2D tree, where each node owns its children list.
    Part MakeOp2(ModelOp op, const std::vector<uint32_t>& kids) {
        Node2 node;
        node.op = op;
        node.children = kids;
        ext.nodes.push_back(std::move(node));
        return {false, static_cast<uint32_t>(ext.nodes.size() - 1)};
    }
    // Union, difference (an empty first child empties it) or intersection (any
    // empty child empties it) of the parts, in 3D or in the extrusion's 2D tree.
    Part Combine(Kind kind, const std::vector<Part>& parts, bool twoD) {
        // kids collects the indices of the non-empty parts, in order.
        std::vector<uint32_t> kids;
        ModelOp op = ModelOp::Union;
        if (kind == Kind::Difference) {
            // Difference keeps its first child first, since that is what the others are subtracted
            // from; empty later parts are just dropped.
            if (parts.empty() || parts[0].empty) return {};
            for (const Part& p : parts) {
                if (!p.empty) kids.push_back(p.index);
            }
            op = ModelOp::Difference;
        } else if (kind == Kind::Intersection) {
            // An intersection with nothing to intersect is empty.
            if (parts.empty()) return {};
            for (const Part& p : parts) {
                if (p.empty) return {};
                kids.push_back(p.index);
            }
            op = ModelOp::Intersection;
        } else {
            for (const Part& p : parts) {
                if (!p.empty) kids.push_back(p.index);
            }
        }
        if (kids.empty()) return {};
        // A single survivor stands for the operation itself, so no one-child nodes are made.
        if (kids.size() == 1) return {false, kids[0]};
        return twoD ? MakeOp2(op, kids) : MakeOp(op, kids);
    }

    // The colour is passed separately from ctx because extruded leaves carry the colour of their
    // own 2D leaf.
    Part MakeLeaf(MeshD mesh, const Ctx& ctx, const float color[4], bool hasColor, int32_t line, bool convex) {
        if (mesh.triangles.empty()) return {};
        // Points are moved to world coordinates here, so every leaf mesh is stored in final
        // position.
        for (V3& p : mesh.points) p = Apply(ctx.m, p);
        // A mirroring transform turns the faces inward; flipping restores outward facing.
        if (Det(ctx.m) < 0) FlipTriangles(mesh.triangles);
        ModelLeaf leaf;
        leaf.mesh = ToMesh(mesh);
        std::memcpy(leaf.color, color, sizeof leaf.color);
        leaf.hasColor = hasColor;
        leaf.convex = convex;
        leaf.line = line;
        const auto& pos = leaf.mesh.positions;
        for (int k = 0; k < 3; ++k) {
            leaf.lo[k] = std::numeric_limits<float>::infinity();
            leaf.hi[k] = -std::numeric_limits<float>::infinity();
        }
        for (size_t i = 0; i < pos.size(); i += 3) {
            for (size_t k = 0; k < 3; ++k) {
                leaf.lo[k] = std::min(leaf.lo[k], pos[i + k]);
                leaf.hi[k] = std::max(leaf.hi[k], pos[i + k]);
            }
        }
        // Counted after tessellation, so the model limit tracks what was actually made.
        madeVertices += static_cast<double>(leaf.mesh.positions.size() / 3);
        Model& m = out.model;
        m.leaves.push_back(std::move(leaf));
        ModelNode node;
        node.op = ModelOp::Leaf;
        node.first = static_cast<uint32_t>(m.leaves.size() - 1);
        m.nodes.push_back(node);
        return {false, static_cast<uint32_t>(m.nodes.size() - 1)};
    }

    // Loops arrive normalised in the shape's own coordinates.
    Part MakeLeaf2(std::vector<Loop> loops, const Ctx& ctx, int32_t line) {
        if (loops.empty()) return {};
        // A mirror reverses the loops so outer loops stay counter-clockwise, as TriangulateRegion
        // and the extruders expect.
        const bool mirror = Det(ctx.a) < 0;
        for (Loop& l : loops) {
            for (V2& p : l) p = Apply(ctx.a, p);
            if (mirror) std::reverse(l.begin(), l.end());
        }
        Leaf2 leaf;
        leaf.loops = std::move(loops);
        leaf.hasColor = ctx.hasColor;
        std::memcpy(leaf.color, ctx.color, sizeof leaf.color);
        leaf.line = line;
        ext.leaves.push_back(std::move(leaf));
        Node2 node;
        node.leaf = static_cast<uint32_t>(ext.leaves.size() - 1);
        ext.nodes.push_back(std::move(node));
        return {false, static_cast<uint32_t>(ext.nodes.size() - 1)};
    }

    // OpenSCAD puts the result of a 2D operation on more than one child onto
    // its grid, in that operation's own coordinates.
    void QuantizeLeaves(size_t from, const Affine2& a) {
        // The grid lies in the operation's own coordinates, so each point is taken back through
        // the inverse, truncated, then mapped forward again.
        const bool identity = IsIdentity(a);
        const Affine2 inv = identity ? a : Inverse(a);
        for (size_t i = from; i < ext.leaves.size(); ++i) {
            for (Loop& l : ext.leaves[i].loops) {
                for (V2& p : l) {
                    // With the identity a point such as (0.1, 0) becomes (6553/65536, 0).
                    V2 q = identity ? p : Apply(inv, p);
                    q = {Quantize(q.x), Quantize(q.y)};
                    p = identity ? q : Apply(a, q);
                }
            }
            ext.leaves[i].quantized = true;
        }
    }

    // -- primitives
    Part Cube(const Node& n, const Ctx& ctx) {
        // size is positional 0 and center positional 1; absent arguments leave a 1x1x1 cube at the
        // origin.
        double size[3] = {1, 1, 1};
        bool center = false;
        Sizes(n, "size", 0, 3, size);
        Flag(n, "center", 1, center);
        if (!(size[0] > 0 && size[1] > 0 && size[2] > 0)) {
            Warn(n, "cube: a size is not above 0; the cube is empty");
            return {};
        }
        return MakeLeaf(CubeD(size[0], size[1], size[2], center), ctx, ctx.color, ctx.hasColor, n.line, true);
    }

    Part Sphere(const Node& n, const Ctx& ctx) {
        double r = 1, d = 0, fn, fs, fa;
        // r is read first, by position or name. d is used only when r is absent or wrong, and d is
        // read by name only.
        if (!Number(n, "r", 0, r) && Number(n, "d", -1, d)) r = d / 2;
        Resolution(n, fn, fs, fa);
        if (!(r > 0)) {
            Warn(n, "sphere: the radius is not above 0; the sphere is empty");
            return {};
        }
        // The fragment count follows Fragments: $fn if given, else from $fa and $fs with at least
        // 5.
        const int frags = Fragments(r, fn, fs, fa);
        // The vertex count matches SphereD: frags points on each of (frags+1)/2 rings.
        if (TooBig(n, static_cast<double>(frags) * ((frags + 1) / 2))) return {};
        return MakeLeaf(SphereD(r, frags), ctx, ctx.color, ctx.hasColor, n.line, true);
    }

    Part Cylinder(const Node& n, const Ctx& ctx) {
        // Defaults give a unit cylinder of height 1 and radius 1.
        double h = 1, r = 1, d = 0, r1 = 1, r2 = 1, d1 = 0, d2 = 0, fn, fs, fa;
        bool center = false;
        Number(n, "h", 0, h);
        const bool hasR = Number(n, "r", -1, r);
        const bool hasD = Number(n, "d", -1, d);
        // d beats r when both are given. Then r1/d1 and r2/d2 override each end: cylinder(h=2,
        // d=4, r2=1) gives r1 = 2, r2 = 1.
        const double both = hasD ? d / 2 : hasR ? r : 1;
        r1 = r2 = both;
        if (!Number(n, "r1", 1, r1) && Number(n, "d1", -1, d1)) r1 = d1 / 2;
        if (!Number(n, "r2", 2, r2) && Number(n, "d2", -1, d2)) r2 = d2 / 2;
        Flag(n, "center", 3, center);
        Resolution(n, fn, fs, fa);
        // A single zero radius is allowed and makes a cone; a negative radius, or two zeros,
        // empties it.
        if (!(h > 0) || r1 < 0 || r2 < 0 || (r1 == 0 && r2 == 0)) {
            Warn(n, "cylinder: the height or radii are not above 0; the cylinder is empty");
            return {};
        }
        // The larger radius chooses the fragment count, so both ends have the same number of
        // points.
        const int frags = Fragments(std::max(r1, r2), fn, fs, fa);
        if (TooBig(n, 2.0 * frags)) return {};
        return MakeLeaf(CylinderD(h, r1, r2, center, frags), ctx, ctx.color, ctx.hasColor, n.line, true);
    }

    Part Polyhedron(const Node& n, const Ctx& ctx) {
        // faces is positional 1; the name `triangles` is read only when faces is absent.
        const Value* pts = Arg(n, "points", 0);
        const Value* faces = Arg(n, "faces", 1);
        // Points need at least three numbers each; any after the third are ignored.
        if (!faces) faces = Arg(n, "triangles", -1);
        std::vector<V3> points;
        if (pts) {
            if (pts->kind != Value::Kind::Vector) {
                WrongKind(n, "points", "a vector of points");
                return {};
            }
            for (const Value& p : pts->items) {
                if (p.kind != Value::Kind::Vector || p.items.size() < 3 || !IsNumber(p.items[0]) ||
                    !IsNumber(p.items[1]) || !IsNumber(p.items[2])) {
                    WrongKind(n, "points", "a vector of [x, y, z] points");
                    return {};
                }
                points.push_back({p.items[0].number, p.items[1].number, p.items[2].number});
            }
        }
        std::vector<std::vector<uint32_t>> faceList;
        bool badIndex = false;
        if (faces) {
            if (faces->kind != Value::Kind::Vector) {
                WrongKind(n, "faces", "a vector of faces");
                return {};
            }
            // Each face is read in reverse, turning the file's clockwise order into the
            // counter-clockwise order the mesh uses.
            for (const Value& f : faces->items) {
                if (f.kind != Value::Kind::Vector || !std::all_of(f.items.begin(), f.items.end(), IsNumber)) {
                    WrongKind(n, "faces", "a vector of faces, each a vector of point indices");
                    return {};
                }
                std::vector<uint32_t> face;
                for (auto it = f.items.rbegin(); it != f.items.rend(); ++it) {
                    const double i = it->number;
                    // Out-of-range or fractional indices are skipped, not refused, so the rest of
                    // the face is still used.
                    if (i < 0 || i >= static_cast<double>(points.size()) || i != std::floor(i)) {
                        badIndex = true;
                        continue;
                    }
                    const auto idx = static_cast<uint32_t>(i);
                    // Consecutive repeats collapse to one point; [0, 1, 1, 2] becomes 0, 1, 2
                    // before reversal.
                    if (face.empty() || face.back() != idx) face.push_back(idx);
                }
                while (face.size() > 1 && face.front() == face.back()) face.pop_back();
                // The repeat of the first point at the end was removed above; faces left with
                // fewer than three points are dropped.
                if (face.size() >= 3) faceList.push_back(std::move(face));
            }
        }
        // One warning per polyhedron, however many indices were skipped.
        if (badIndex) Warn(n, "polyhedron: a face refers to a point that is not there; that index is skipped");
        if (points.empty() || faceList.empty()) {
            Warn(n, "polyhedron: no points or no faces; the polyhedron is empty");
            return {};
        }
        MeshD m;
        m.points = points;
        for (const auto& f : faceList) TriangulateFace(points, f, m);
        // The drawing counts crossings with their direction: a surface that
        // does not close, or faces inward, would draw wrongly.
        std::map<std::pair<uint32_t, uint32_t>, int> edges;
        // Counts each directed edge. A closed, consistently oriented surface uses every directed
        // edge once and its reverse once.
        for (size_t t = 0; t < m.triangles.size(); t += 3) {
            for (size_t k = 0; k < 3; ++k) ++edges[{m.triangles[t + k], m.triangles[t + (k + 1) % 3]}];
        }
        // Any edge used twice in one direction, or with no partner, marks the surface open.
        const bool closed = std::all_of(edges.begin(), edges.end(), [&](const auto& e) {
            const auto back = edges.find({e.first.second, e.first.first});
            return e.second == 1 && back != edges.end() && back->second == 1;
        });
        if (!closed) Warn(n, "polyhedron: the surface is not closed; it may draw wrongly");
        // A negative volume means the faces point inward overall, so the whole mesh is turned
        // round.
        if (SignedVolume(m) < 0) {
            Warn(n, "polyhedron: the faces run counter-clockwise seen from outside; turned round");
            FlipTriangles(m.triangles);
        }
        // convex is false: a polyhedron's shape is not known to be convex.
        return MakeLeaf(std::move(m), ctx, ctx.color, ctx.hasColor, n.line, false);
    }

    Part Square(const Node& n, const Ctx& ctx) {
        double size[2] = {1, 1};
        bool center = false;
        Sizes(n, "size", 0, 2, size);
        Flag(n, "center", 1, center);
        if (!(size[0] > 0 && size[1] > 0)) {
            Warn(n, "square: a size is not above 0; the square is empty");
            return {};
        }
        const double x0 = center ? -size[0] / 2 : 0, y0 = center ? -size[1] / 2 : 0;
        // Counter-clockwise from the lower left corner, already normalised, so it skips
        // NormalizeRegion.
        Loop l{{x0, y0}, {x0 + size[0], y0}, {x0 + size[0], y0 + size[1]}, {x0, y0 + size[1]}};
        return MakeLeaf2({l}, ctx, n.line);
    }

    Part Circle(const Node& n, const Ctx& ctx) {
        double r = 1, d = 0, fn, fs, fa;
        if (!Number(n, "r", 0, r) && Number(n, "d", -1, d)) r = d / 2;
        Resolution(n, fn, fs, fa);
        if (!(r > 0)) {
            Warn(n, "circle: the radius is not above 0; the circle is empty");
            return {};
        }
        // A circle has exactly frags vertices; the extrusion's own limit check comes later.
        const int frags = Fragments(r, fn, fs, fa);
        if (TooBig(n, frags)) return {};
        return MakeLeaf2({CirclePoints(r, frags)}, ctx, n.line);
    }

    Part Polygon(const Node& n, const Ctx& ctx) {
        // paths is positional 1. Without it, every point in order forms one loop.
        const Value* pts = Arg(n, "points", 0);
        const Value* paths = Arg(n, "paths", 1);
        std::vector<V2> points;
        if (pts) {
            if (pts->kind != Value::Kind::Vector) {
                WrongKind(n, "points", "a vector of points");
                return {};
            }
            // Points are checked as [x, y] pairs; any numbers after the second are ignored.
            for (const Value& p : pts->items) {
                if (p.kind != Value::Kind::Vector || p.items.size() < 2 || !IsNumber(p.items[0]) ||
                    !IsNumber(p.items[1])) {
                    WrongKind(n, "points", "a vector of [x, y] points");
                    return {};
                }
                // Onto OpenSCAD's grid, as it does when it makes the polygon.
                points.push_back({Quantize(p.items[0].number), Quantize(p.items[1].number)});
            }
        }
        std::vector<Loop> loops;
        // Without paths, the points form a single loop that may cross itself; NormalizeRegion
        // sorts that out.
        if (!paths) {
            loops.push_back(points);
        } else {
            if (paths->kind != Value::Kind::Vector) {
                WrongKind(n, "paths", "a vector of paths");
                return {};
            }
            bool badIndex = false;
            // Each path becomes its own loop. Overlaps between paths cancel under the even-odd
            // rule.
            for (const Value& path : paths->items) {
                if (path.kind != Value::Kind::Vector || !std::all_of(path.items.begin(), path.items.end(), IsNumber)) {
                    WrongKind(n, "paths", "a vector of paths, each a vector of point indices");
                    return {};
                }
                Loop l;
                for (const Value& i : path.items) {
                    // Bad indices are skipped with one warning, and the rest of the path is kept.
                    if (i.number < 0 || i.number >= static_cast<double>(points.size()) ||
                        i.number != std::floor(i.number)) {
                        badIndex = true;
                        continue;
                    }
                    l.push_back(points[static_cast<size_t>(i.number)]);
                }
                loops.push_back(std::move(l));
            }
            if (badIndex) Warn(n, "polygon: a path refers to a point that is not there; that index is skipped");
        }
        // Crossing points are snapped to the grid, as the original points were.
        loops = NormalizeRegion(std::move(loops), true);
        if (loops.empty()) {
            Warn(n, "polygon: no area; the polygon is empty");
            return {};
        }
        return MakeLeaf2(std::move(loops), ctx, n.line);
    }

    // -- transforms and colours
    bool Matrix(const Node& n, Affine3& out) {
        // m is positional 0; absent means the identity.
        const Value* v = Arg(n, "m", 0);
        if (!v) return true;  // OpenSCAD's default: the identity
        if (v->kind != Value::Kind::Vector || v->items.size() < 3 || v->items.size() > 4) {
            WrongKind(n, "m", "a 4x4 matrix");
            return false;
        }
        // Missing rows or columns keep the identity's values, so a 3x4 matrix is accepted as a 4x4
        // with last row 0 0 0 1.
        double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        for (size_t i = 0; i < v->items.size(); ++i) {
            const Value& row = v->items[i];
            if (row.kind != Value::Kind::Vector || row.items.size() < 3 || row.items.size() > 4 ||
                !std::all_of(row.items.begin(), row.items.end(), IsNumber)) {
                WrongKind(n, "m", "a 4x4 matrix");
                return false;
            }
            for (size_t j = 0; j < row.items.size(); ++j) m[i][j] = row.items[j].number;
        }
        // Dividing by m[3][3] handles a uniformly weighted matrix. A zero weight is treated as 1,
        // and the other perspective entries of the last row are ignored.
        const double w = m[3][3] != 0 ? m[3][3] : 1;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 4; ++j) out.m[i][j] = m[i][j] / w;
        }
        return true;
    }

    // The colour to use below this node: an outer colour wins over an inner one.
    bool Color(const Node& n, Ctx& ctx) {
        // alpha is positional 1. It is read even when c is absent, but is used only with c.
        const Value* c = Arg(n, "c", 0);
        double alpha = 1;
        const bool hasAlpha = Number(n, "alpha", 1, alpha);
        float rgba[4] = {0, 0, 0, 1};
        // Without a colour the node only groups its children.
        if (!c) return true;
        if (c->kind == Value::Kind::String) {
            if (!ParseColorName(c->text, rgba)) {
                Warn(n, "color: unknown colour \"" + c->text + "\"; ignored");
                return true;
            }
        } else if (c->kind == Value::Kind::Vector && (c->items.size() == 3 || c->items.size() == 4) &&
                   std::all_of(c->items.begin(), c->items.end(), IsNumber)) {
            // Vector components are clamped to 0..1; a three-component colour keeps alpha 1.
            for (size_t i = 0; i < c->items.size(); ++i)
                rgba[i] = static_cast<float>(std::clamp(c->items[i].number, 0.0, 1.0));
        } else {
            WrongKind(n, "c", "a colour name or a vector of 3 or 4 numbers");
            return false;
        }
        // An explicit alpha overrides the alpha of a name, a hex form or a vector.
        if (hasAlpha) rgba[3] = static_cast<float>(std::clamp(alpha, 0.0, 1.0));
        // Only the first colour met on the way down is kept, so the outermost color wins.
        if (!ctx.hasColor) {
            ctx.hasColor = true;
            std::memcpy(ctx.color, rgba, sizeof rgba);
        }
        return true;
    }

    bool ExtrusionParams(const Node& n, bool rotate) {
        // Resetting drops the previous extrusion's 2D tree and leaves. They were already turned
        // into 3D leaves when that extrusion finished.
        ext = Extrusion{};
        ext.rotate = rotate;
        ext.line = n.line;
        Resolution(n, ext.fn, ext.fs, ext.fa);
        // Any `file` argument empties the extrusion, whatever else is given.
        if (Arg(n, "file", -1)) {
            Warn(n, n.name + ": extruding a file is not supported; it is empty");
            return false;
        }
        if (rotate) {
            // angle is read by name only. Negative angles are kept and sweep the other way; only 0
            // is refused.
            Number(n, "angle", -1, ext.angle);
            if (ext.angle == 0) {
                Warn(n, "rotate_extrude: the angle is 0; the extrusion is empty");
                return false;
            }
            return true;
        }
        LinearParams& p = ext.lin;
        Number(n, "height", 0, p.height);
        Flag(n, "center", -1, p.center);
        Number(n, "twist", -1, p.twist);
        double slices = 0;
        // Slice counts below 1 are ignored and left to AutoSlices. Larger ones are capped at a
        // million and truncated to an int.
        if (Number(n, "slices", -1, slices) && slices >= 1) ext.slicesGiven = static_cast<int>(std::min(slices, 1e6));
        double scale[2] = {1, 1};
        Sizes(n, "scale", -1, 2, scale);
        // A negative scale becomes 0; both negative gives 0, 0 and so an apex.
        if (scale[0] < 0 || scale[1] < 0) {
            Warn(n, "linear_extrude: a negative scale is taken as 0");
            scale[0] = std::max(scale[0], 0.0);
            scale[1] = std::max(scale[1], 0.0);
        }
        p.sx = scale[0];
        p.sy = scale[1];
        if (!(p.height > 0)) {
            Warn(n, "linear_extrude: the height is not above 0; the extrusion is empty");
            return false;
        }
        return true;
    }

    // Bounds of each 2D node, children first (the nodes are made in that order).
    std::vector<Bounds2> Bounds() const {
        // Nodes are processed in index order; children have lower indices, so their bounds are
        // ready.
        std::vector<Bounds2> b(ext.nodes.size());
        for (size_t i = 0; i < ext.nodes.size(); ++i) {
            const Node2& node = ext.nodes[i];
            Bounds2& r = b[i];
            if (node.op == ModelOp::Leaf) {
                for (const Loop& l : ext.leaves[node.leaf].loops) {
                    for (const V2 p : l) {
                        // How far the point moves between bottom and top under the scale. For (2,
                        // 0) with sx 0.5 it moves 1.
                        const double delta = std::hypot((1 - ext.lin.sx) * p.x, (1 - ext.lin.sy) * p.y);
                        if (r.empty) {
                            r.minX = r.maxX = p.x;
                            r.empty = false;
                        }
                        r.maxR = std::max(r.maxR, std::hypot(p.x, p.y));
                        r.maxDelta = std::max(r.maxDelta, delta);
                        r.minX = std::min(r.minX, p.x);
                        r.maxX = std::max(r.maxX, p.x);
                    }
                }
                continue;
            }
            // Only a difference's first child adds area; the others can only remove it, so they
            // cannot widen the bounds.
            const size_t count = node.op == ModelOp::Difference ? 1 : node.children.size();
            for (size_t k = 0; k < count; ++k) {
                const Bounds2& c = b[node.children[k]];
                if (c.empty) continue;
                if (r.empty) {
                    r = c;
                } else if (node.op == ModelOp::Intersection) {
                    r.maxR = std::min(r.maxR, c.maxR);
                    r.maxDelta = std::min(r.maxDelta, c.maxDelta);
                    r.minX = std::max(r.minX, c.minX);
                    r.maxX = std::min(r.maxX, c.maxX);
                } else {
                    r.maxR = std::max(r.maxR, c.maxR);
                    r.maxDelta = std::max(r.maxDelta, c.maxDelta);
                    r.minX = std::min(r.minX, c.minX);
                    r.maxX = std::max(r.maxX, c.maxX);
                }
            }
        }
        return b;
    }

    // The extrusion's 2D tree, each leaf extruded alone, as the same tree in 3D.
    Part FinishExtrusion(const Node& n, const Frame& f) {
        // The extrusion's children are unioned into one 2D root; in 2D Combine never makes
        // one-child nodes.
        Part root2 = Combine(Kind::Union, f.parts, true);
        if (root2.empty) return {};
        // Two or more children under the extrusion form an implicit union, so every leaf moves to
        // the grid in the extrusion's plane.
        if (file.nodes[f.node].children.size() >= 2) QuantizeLeaves(0, Affine2{});
        for (Leaf2& leaf : ext.leaves) {
            // Grid rounding can make loops touch, cross or collapse; leaves that moved are
            // normalised again with snapped crossings.
            if (leaf.quantized) leaf.loops = NormalizeRegion(std::move(leaf.loops), true);
        }
        const std::vector<Bounds2> bounds = Bounds();
        const Bounds2& all = bounds[root2.index];
        if (all.empty) return {};
        // Every leaf counts, whether or not it ends up on the path from the root, so the estimate
        // is never below the mesh made.
        size_t points = 0;
        for (const Leaf2& leaf : ext.leaves) {
            for (const Loop& l : leaf.loops) points += l.size();
        }
        int segments = 1;
        bool full = true;
        if (!ext.rotate) {
            double slices = 1;
            // A slice count given in the file wins over AutoSlices.
            if (ext.slicesGiven > 0) {
                slices = ext.slicesGiven;
            } else {
                SliceInput in;
                in.height = ext.lin.height;
                in.twist = ext.lin.twist;
                in.sx = ext.lin.sx;
                in.sy = ext.lin.sy;
                in.maxRadius = all.maxR;
                in.maxDelta = all.maxDelta;
                in.fn = ext.fn;
                in.fs = ext.fs;
                in.fa = ext.fa;
                slices = AutoSlices(in);
            }
            // Each point appears in slices + 1 layers. With an apex the top layer is smaller, so
            // this is an upper bound.
            if (TooBig(n, static_cast<double>(points) * (slices + 1.0))) return {};
            // TooBig refuses counts above primitiveVertices, which is capped at int's maximum, so
            // the cast cannot overflow.
            ext.lin.slices = static_cast<int>(slices);  // within the vertex limit, so within an int
        } else {
            // A profile on both sides of the axis would sweep through itself, so it is refused.
            if (all.minX < 0 && all.maxX > 0) {
                Warn(n, "rotate_extrude: the shape has points on both sides of the Y axis; the extrusion is empty");
                return {};
            }
            // A profile entirely on the axis has no width, so the result is empty without a
            // warning.
            if (all.minX == 0 && all.maxX == 0) return {};
            const bool positive = all.maxX > 0;
            // Leaves cut away from the shape may still reach across: keep their side only.
            for (Leaf2& leaf : ext.leaves) {
                // across is set by any point of any loop on the far side of the axis from the rest
                // of the shape.
                bool across = false;
                for (const Loop& l : leaf.loops) {
                    for (const V2 p : l) across = across || (positive ? p.x < 0 : p.x > 0);
                }
                if (!across) continue;
                std::vector<Loop> cut;
                for (const Loop& l : leaf.loops) {
                    Loop c;
                    for (size_t i = 0; i < l.size(); ++i) {
                        const V2 a = l[i], b = l[(i + 1) % l.size()];
                        // Points on the axis count as inside, so the cut keeps them.
                        const bool ina = positive ? a.x >= 0 : a.x <= 0, inb = positive ? b.x >= 0 : b.x <= 0;
                        if (ina) c.push_back(a);
                        // Where an edge crosses x = 0 a point is added on the axis. For a = (-1,
                        // 0), b = (1, 2), the added point is (0, 1). An endpoint exactly on the
                        // axis is already kept, so no point is added for it.
                        if (ina != inb && a.x != 0 && b.x != 0) c.push_back({0, a.y + (0 - a.x) * (b.y - a.y) / (b.x - a.x)});
                    }
                    cut.push_back(std::move(c));
                }
                leaf.loops = NormalizeRegion(std::move(cut), false);
            }
            const double angle = ext.angle;
            full = std::fabs(angle) >= 360;
            // The fragment count comes from the largest distance from the axis, then is scaled by
            // the fraction of a turn.
            segments = RotateExtrudeSegments(std::max(std::fabs(all.minX), std::fabs(all.maxX)), angle, ext.fn,
                                             ext.fs, ext.fa);
            // Each point appears on segments + 1 rings. Axis points are shared in fact, so this is
            // an upper bound.
            if (TooBig(n, static_cast<double>(points) * (segments + 1.0))) return {};
        }
        // 2D nodes become 3D parts in index order, children first. Each leaf is extruded alone
        // with its own caps, and each operation maps to the same operation in 3D.
        std::vector<Part> parts3(ext.nodes.size());
        for (size_t i = 0; i < ext.nodes.size(); ++i) {
            const Node2& node = ext.nodes[i];
            if (node.op == ModelOp::Leaf) {
                const Leaf2& leaf = ext.leaves[node.leaf];
                if (leaf.loops.empty()) continue;
                // Caps index the loops laid end to end, the same numbering the extruders give
                // their first ring.
                const std::vector<uint32_t> caps = TriangulateRegion(leaf.loops);
                MeshD mesh = ext.rotate ? RotateExtrudeD(leaf.loops, caps, ext.angle, full, segments)
                                        : LinearExtrudeD(leaf.loops, caps, ext.lin);
                parts3[i] = MakeLeaf(std::move(mesh), f.ctx, leaf.color, leaf.hasColor, leaf.line, false);
                continue;
            }
            std::vector<Part> kids;
            for (const uint32_t c : node.children) kids.push_back(parts3[c]);
            // Anything that is neither a difference nor an intersection is a union, including
            // ModelOp::Union itself.
            const Kind kind = node.op == ModelOp::Difference     ? Kind::Difference
                              : node.op == ModelOp::Intersection ? Kind::Intersection
                                                                 : Kind::Union;
            parts3[i] = Combine(kind, kids, false);
        }
        // The root's 3D part, which may be empty if an intersection or difference came out empty
        // in 3D.
        return parts3[root2.index];
    }

    void Push(uint32_t node, Kind kind, const Ctx& ctx) {
        // A new frame starts with no parts and next = 0.
        Frame f;
        f.node = node;
        f.kind = kind;
        f.ctx = ctx;
        // Records how many leaves exist before this subtree, so Finish can quantize just the ones
        // made inside it.
        f.leafStart = ext.leaves.size();
        stack.push_back(std::move(f));
    }

    // A child met in the walk: either a finished part, or a frame to walk into.
    void Enter(uint32_t index) {
        // ctx is copied because Push may grow the stack and move the frame it came from.
        const Node& n = file.nodes[index];
        const Ctx ctx = stack.back().ctx;
        const std::string& name = n.name;
        auto done = [&](Part p) { stack.back().parts.push_back(p); };
        // render is treated as a plain group.
        if (name == "group" || name == "union" || name == "render") return Push(index, Kind::Union, ctx);
        if (name == "difference") return Push(index, Kind::Difference, ctx);
        if (name == "intersection") return Push(index, Kind::Intersection, ctx);
        // multmatrix applies its matrix to every child beneath it.
        if (name == "multmatrix") {
            Affine3 m;
            if (!Matrix(n, m)) return done({});
            Ctx c = ctx;
            // In 3D, a zero determinant would flatten the children to nothing, so they are left
            // out.
            if (!ctx.twoD) {
                c.m = Mul(ctx.m, m);
                if (Det(m) == 0) {
                    Warn(n, "multmatrix: the matrix flattens its children (determinant 0); they are left out");
                    return done({});
                }
            } else {
                // Inside an extrusion only the x and y rows and their translations count; z rows
                // and z shifts are dropped.
                Affine2 a;
                a.m[0][0] = m.m[0][0];
                a.m[0][1] = m.m[0][1];
                a.m[0][2] = m.m[0][3];
                a.m[1][0] = m.m[1][0];
                a.m[1][1] = m.m[1][1];
                a.m[1][2] = m.m[1][3];
                if (Det(a) == 0) {
                    Warn(n, "multmatrix: the matrix flattens its 2D children (determinant 0); they are left out");
                    return done({});
                }
                // Composed as Mul(outer, inner), so points go through the inner matrix first.
                c.a = Mul(ctx.a, a);
            }
            return Push(index, Kind::Union, c);
        }
        // color never makes a node of its own; it only changes the context its children inherit.
        if (name == "color") {
            Ctx c = ctx;
            if (!Color(n, c)) return done({});
            return Push(index, Kind::Union, c);
        }
        // Extrusions count as 3D objects, which is what keeps them from nesting.
        const bool solid = name == "cube" || name == "sphere" || name == "cylinder" || name == "polyhedron" ||
                           name == "linear_extrude" || name == "rotate_extrude";
        const bool flat = name == "square" || name == "circle" || name == "polygon";
        // Objects of the wrong dimension become empty parts, so their parent's operation still
        // sees the right number of children.
        if (solid && ctx.twoD) {
            Warn(n, name + ": a 3D object among 2D ones is ignored");
            return done({});
        }
        if (flat && !ctx.twoD) {
            Warn(n, name + ": a 2D object among 3D ones is ignored");
            return done({});
        }
        if (name == "cube") return done(Cube(n, ctx));
        if (name == "sphere") return done(Sphere(n, ctx));
        if (name == "cylinder") return done(Cylinder(n, ctx));
        if (name == "polyhedron") return done(Polyhedron(n, ctx));
        if (name == "square") return done(Square(n, ctx));
        if (name == "circle") return done(Circle(n, ctx));
        if (name == "polygon") return done(Polygon(n, ctx));
        // An extrusion's children are read as 2D, starting from the identity in the extrusion's
        // plane.
        if (name == "linear_extrude" || name == "rotate_extrude") {
            if (!ExtrusionParams(n, name == "rotate_extrude")) return done({});
            Ctx c = ctx;
            c.twoD = true;
            // Earlier 2D transforms are cleared: inside the extrusion only those below it count.
            // The 3D transform in c.m stays and is applied to the extruded leaves.
            c.a = Affine2{};
            return Push(index, Kind::Extrude, c);
        }
        // Unknown statements become empty parts, so a difference whose first child is unknown
        // comes out empty.
        Warn(n, name + "() is not supported; it is left out (empty)");
        done({});
    }

    Part Finish(const Frame& f) {
        // An extrusion finishes its whole 2D tree at once and returns a single 3D part.
        if (f.kind == Kind::Extrude) return FinishExtrusion(file.nodes[f.node], f);
        const Part p = Combine(f.kind, f.parts, f.ctx.twoD);
        // A 2D operation on two or more children puts its subtree's leaves on the grid in its own
        // coordinates. The child count comes from the file, so children that came out empty still
        // count.
        if (f.ctx.twoD && file.nodes[f.node].children.size() >= 2) QuantizeLeaves(f.leafStart, f.ctx.a);
        return p;
    }

    bool CheckTree() {
        // seen marks every index already claimed as a child, so a node shared by two parents is
        // refused.
        std::vector<bool> seen(file.nodes.size(), false);
        auto take = [&](uint32_t child, int64_t parent) {
            // A child must come after its parent. That rules out cycles, and together with seen it
            // guarantees the walk visits each node once.
            if (child >= file.nodes.size() || static_cast<int64_t>(child) <= parent || seen[child]) return false;
            seen[child] = true;
            return true;
        };
        // Roots take -1 as their parent, so any index is valid for a root.
        for (const uint32_t r : file.roots) {
            if (!take(r, -1)) return false;
        }
        for (size_t i = 0; i < file.nodes.size(); ++i) {
            for (const uint32_t c : file.nodes[i].children) {
                if (!take(c, static_cast<int64_t>(i))) return false;
            }
        }
        return true;
    }

    // Only what the root reaches, renumbered; the box of it all.
    void Compact(Part root) {
        // The leaves of m are moved into r. Once r is done, m is replaced by it.
        Model& m = out.model;
        Model r;
        // An empty root gives an empty model with default fields.
        if (root.empty) {
            m = r;
            return;
        }
        // A node's new index is known only after it is placed; children are placed first.
        std::vector<uint32_t> newIndex(m.nodes.size(), UINT32_MAX);
        struct Item {
            uint32_t node;
            bool expanded;
        };
        // Post-order with an explicit stack. An operation is visited twice: first to push its
        // children, then, marked expanded, to place itself.
        std::vector<Item> todo{{root.index, false}};
        while (!todo.empty()) {
            const Item it = todo.back();
            todo.pop_back();
            const ModelNode& node = m.nodes[it.node];
            if (node.op != ModelOp::Leaf && !it.expanded) {
                todo.push_back({it.node, true});
                // Children are pushed in reverse, so they pop and get placed in file order.
                for (uint32_t k = node.count; k-- > 0;) todo.push_back({m.children[node.first + k], false});
                continue;
            }
            ModelNode copy = node;
            if (node.op == ModelOp::Leaf) {
                r.leaves.push_back(std::move(m.leaves[node.first]));
                copy.first = static_cast<uint32_t>(r.leaves.size() - 1);
            } else {
                copy.first = static_cast<uint32_t>(r.children.size());
                // Every child was placed before this node, so newIndex already holds its new
                // position.
                for (uint32_t k = 0; k < node.count; ++k) r.children.push_back(newIndex[m.children[node.first + k]]);
            }
            newIndex[it.node] = static_cast<uint32_t>(r.nodes.size());
            r.nodes.push_back(copy);
        }
        // Nodes not reachable from the root, left behind when an operation came out empty, do not
        // appear in r.
        r.root = newIndex[root.index];
        r.empty = false;
        for (int k = 0; k < 3; ++k) {
            r.lo[k] = std::numeric_limits<float>::infinity();
            r.hi[k] = -std::numeric_limits<float>::infinity();
        }
        // The model's box is the union of its leaves' boxes, which MakeLeaf computed in world
        // coordinates.
        for (const ModelLeaf& leaf : r.leaves) {
            for (int k = 0; k < 3; ++k) {
                r.lo[k] = std::min(r.lo[k], leaf.lo[k]);
                r.hi[k] = std::max(r.hi[k], leaf.hi[k]);
            }
        }
        m = std::move(r);
    }

    void Run() {
        // Only a tree that passes CheckTree is walked; otherwise the walk could loop or index past
        // the end.
        if (!CheckTree()) {
            out.errors.push_back(fileName + ": the tree is malformed (a child before its parent, out of range, or shared)");
            return;
        }
        Part root;
        // The top frame reads file.roots and unions them into the model's root.
        Push(kTop, Kind::Union, Ctx{});
        // Each pass either enters one child or finishes the top frame and hands its part to the
        // frame below.
        while (!stack.empty()) {
            Frame& f = stack.back();
            // f is a reference into stack; Enter may grow the stack and move it, so it is not used
            // after Enter returns.
            const std::vector<uint32_t>& kids = f.node == kTop ? file.roots : file.nodes[f.node].children;
            if (f.next < kids.size()) {
                const uint32_t child = kids[f.next++];
                Enter(child);
                continue;
            }
            // The top frame has no file node, so it is combined directly instead of through
            // Finish.
            const Part p = f.node == kTop ? Combine(Kind::Union, f.parts, false) : Finish(f);
            stack.pop_back();
            if (stack.empty()) root = p;
            else stack.back().parts.push_back(p);
        }
        // Any error empties the whole model, while the warnings gathered so far are kept.
        if (!out.errors.empty()) {
            out.model = Model{};
            return;
        }
        Compact(root);
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Public tessellation helpers.

int Fragments(double r, double fn, double fs, double fa) {
    // A radius below 2^-20 gets a triangle, whatever the settings.
    if (r < kGridFine) return 3;
    // $fn values from above 0 up to 3 give 3. Larger values are truncated and capped at 1e9, so
    // they fit an int.
    if (fn > 0) return fn >= 3 ? static_cast<int>(std::min(fn, 1e9)) : 3;
    // Floors keep the divisions finite for zero or negative $fs and $fa.
    fs = std::max(fs, 0.01);
    fa = std::max(fa, 0.01);
    // At least 5 fragments. With the defaults, r = 10 gives min(30, 31.4) = 30, and r = 1 gives
    // min(30, 3.14), raised to 5.
    return static_cast<int>(std::ceil(std::max(std::min(360.0 / fa, r * 2 * kPi / fs), 5.0)));
}

// The same cube as in the model, in its own coordinates, with no transform or limit checks.
Mesh CubeMesh(double sx, double sy, double sz, bool center) { return ToMesh(CubeD(sx, sy, sz, center)); }

// The sphere tessellation used in the model, without any limit check.
Mesh SphereMesh(double r, double fn, double fs, double fa) { return ToMesh(SphereD(r, Fragments(r, fn, fs, fa))); }

// Both ends get the fragment count of the larger radius, as in the model's cylinders.
Mesh CylinderMesh(double h, double r1, double r2, bool center, double fn, double fs, double fa) {
    return ToMesh(CylinderD(h, r1, r2, center, Fragments(std::max(r1, r2), fn, fs, fa)));
}

// Exposes AutoSlices. The result may exceed any int, or be infinite, so callers must check it
// before converting.
double LinearExtrudeSlices(double height, double twist, double sx, double sy, double maxRadius, double maxDelta,
                           double fn, double fs, double fa) {
    SliceInput in;
    in.height = height;
    in.twist = twist;
    in.sx = sx;
    in.sy = sy;
    in.maxRadius = maxRadius;
    in.maxDelta = maxDelta;
    in.fn = fn;
    in.fs = fs;
    in.fa = fa;
    return AutoSlices(in);
}

// Part turns use a share of a full turn's fragments. A full count of 30 and angle 90 give
// floor(7.5) = 7.
int RotateExtrudeSegments(double maxAbsX, double angle, double fn, double fs, double fa) {
    const int full = Fragments(maxAbsX, fn, fs, fa);
    if (std::fabs(angle) >= 360) return full;
    // Always at least one segment, however small the angle.
    return std::max(static_cast<int>(std::floor(full * std::fabs(angle) / 360.0)), 1);
}

// Runs one Builder over the tree and returns its model, warnings and errors.
ModelBuild BuildModel(const CsgFile& file, std::string_view fileName, const ModelLimits& limits) {
    Builder b(file, fileName, limits);
    b.Run();
    return std::move(b.out);
}

}  // namespace orvane::openscad
