// Builds scenes of convex polyhedra, renders them through the CSG renderer, and computes a
// per-pixel CPU reference to check the result against. BindScene points the fixed slot table
// g_slots at a Scene's solids, so each SlotProc<K> draws one solid and first reports K to
// g_callHook; the Scene must outlive those calls. RenderScene sets the frame state, binds the
// scene, runs the renderer and reads back colour and depth. RayCast moves every solid into eye
// space as half-space planes and, per pixel, Evaluate follows the renderer's five depth stages.
// Compare then matches an Image against that Reference by flat colour (Identify) and by depth.
#define GL_GLEXT_PROTOTYPES 1
#include "csg_scene.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "orvane/geometry/view.h"

namespace orvane::csgtest {

namespace {

// The reference's perspective; MakeProjection and WindowDepth derive rays and window depths from
// these three values.
constexpr double kPi = 3.14159265358979323846;
constexpr double kNear = 0.1, kFar = 100.0, kFovY = 45.0;

// Half the side of the square around a pixel centre whose corners the
// reference also samples: a pixel whose samples disagree has an edge through
// it. GL snaps vertices to 1/256 pixel, well inside this.
constexpr double kEdgeRadius = 0.03;
// Two window depths closer than this are a tie the GPU may resolve either way.
constexpr double kTieTol = 2e-6;

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(double k, Vec3 a) { return {k * a.x, k * a.y, k * a.z}; }
double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Rodrigues' rotation about the normalised axis, right-handed like glRotatef: (1,0,0) turned 90
// degrees about y gives c=0, s=1, k×p=(0,0,-1), so (0,0,-1). A zero angle or zero axis returns p
// unchanged.
Vec3 Rotate(Vec3 p, double angleDeg, Vec3 axis) {
    const double len = std::sqrt(Dot(axis, axis));
    if (angleDeg == 0 || len == 0) return p;
    const Vec3 k = (1.0 / len) * axis;
    const double a = angleDeg * kPi / 180.0, c = std::cos(a), s = std::sin(a);
    const Vec3 kxp = {k.y * p.z - k.z * p.y, k.z * p.x - k.x * p.z, k.x * p.y - k.y * p.x};
    return c * p + s * kxp + (Dot(k, p) * (1 - c)) * k;
}

// Rounds to float so the reference uses exactly the vertex values glVertex3f receives.
Vec3 ToFloat(Vec3 p) {
    return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

// Newell's normal: right-handed for a counter-clockwise face.
Vec3 FaceNormal(const std::vector<Vec3>& v, const std::vector<int>& f) {
    // The length of this sum is twice the face's area and is never normalised here; plane tests
    // only need its direction.
    Vec3 n;
    for (size_t i = 0; i < f.size(); ++i) {
        const Vec3 a = v[f[i]], b = v[f[(i + 1) % f.size()]];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

Vec3 Centroid(const std::vector<Vec3>& v, const std::vector<int>& f) {
    Vec3 c;
    for (int i : f) c = c + v[i];
    return (1.0 / f.size()) * c;
}

// Turns every face to wind counter-clockwise from outside.
void Orient(Solid& s) {
    // The vertex average of a convex solid lies inside it, so a face whose normal points back
    // towards it is wound clockwise from outside and gets reversed.
    Vec3 centre;
    for (const Vec3& p : s.verts) centre = centre + p;
    centre = (1.0 / s.verts.size()) * centre;
    for (auto& f : s.faces)
        if (Dot(FaceNormal(s.verts, f), Centroid(s.verts, f) - centre) < 0) std::reverse(f.begin(), f.end());
}

// Rotates about the local origin, then translates, then rounds. Orient runs last, so the face
// lists may be given in either winding.
Solid Place(std::vector<Vec3> local, std::vector<std::vector<int>> faces, Vec3 centre, double angleDeg, Vec3 axis) {
    Solid s;
    for (const Vec3& p : local) s.verts.push_back(ToFloat(centre + Rotate(p, angleDeg, axis)));
    s.faces = std::move(faces);
    Orient(s);
    return s;
}

// ---- procedures ---------------------------------------------------------

std::array<const Solid*, kMaxSlots> g_slots{};

// One GL_POLYGON per face, with the Newell normal scaled to unit length for lighting; the colour
// is set once for the whole solid.
void DrawSolid(const Solid& s) {
    glColor3ub(s.rgb[0], s.rgb[1], s.rgb[2]);
    for (const auto& f : s.faces) {
        const Vec3 n = FaceNormal(s.verts, f);
        const double len = std::sqrt(Dot(n, n));
        glBegin(GL_POLYGON);
        glNormal3f(static_cast<float>(n.x / len), static_cast<float>(n.y / len), static_cast<float>(n.z / len));
        for (int i : f)
            glVertex3f(static_cast<float>(s.verts[i].x), static_cast<float>(s.verts[i].y),
                       static_cast<float>(s.verts[i].z));
        glEnd();
    }
}

// Each slot needs its own argument-free function, so K is a template parameter. The hook runs
// before drawing, so it sees exactly the state the solid is drawn under; an empty slot draws
// nothing.
template <int K>
void SlotProc() {
    if (g_callHook) g_callHook(K);
    if (g_slots[K]) DrawSolid(*g_slots[K]);
}

template <int... K>
constexpr std::array<ORVANEPROCEDURE, sizeof...(K)> MakeSlotProcs(std::integer_sequence<int, K...>) {
    return {&SlotProc<K>...};
}
// One instantiation for each slot from 0 to kMaxSlots - 1, built at compile time.
constexpr auto kSlotProcs = MakeSlotProcs(std::make_integer_sequence<int, kMaxSlots>{});

// ---- camera -------------------------------------------------------------

struct Mat3x4 {
    double m[3][4];
    Vec3 Apply(Vec3 p) const {
        return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
                m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
                m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
    }
};

// T(tx, ty, -dist) * Rx(rotX) * Ry(rotY) * Rz(rotZ), as the GL calls build it.
Mat3x4 ModelView(const View& v) {
    const double ax = v.rotX * kPi / 180, ay = v.rotY * kPi / 180, az = v.rotZ * kPi / 180;
    const double cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay);
    const double cz = std::cos(az), sz = std::sin(az);
    // Rx * Ry, then times Rz
    const double rxy[3][3] = {{cy, 0, sy}, {sx * sy, cx, -sx * cy}, {-cx * sy, sx, cx * cy}};
    const double rz[3][3] = {{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}};
    double r[3][3];
    // r = (Rx·Ry)·Rz, the same order as the three glRotatef calls.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = rxy[i][0] * rz[0][j] + rxy[i][1] * rz[1][j] + rxy[i][2] * rz[2][j];
    Mat3x4 m;
    // The translation forms the last column because glTranslatef is issued before the rotations
    // and so applies last to a vertex.
    const double t[3] = {v.tx, v.ty, -v.dist};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m.m[i][j] = r[i][j];
        m.m[i][3] = t[i];
    }
    return m;
}

// tanHalf is the frustum's half height at eye distance 1. Ray maps window x to NDC 2x/w - 1, so
// with w = 240 the centre x = 120 gives a ray with zero eye x.
struct Projection {
    int w, h;
    double tanHalf, aspect;
    // Eye-space direction through window position (x, y); eye z of the direction is -1.
    Vec3 Ray(double x, double y) const {
        return {(2 * x / w - 1) * tanHalf * aspect, (2 * y / h - 1) * tanHalf, -1};
    }
    // Window x, y of an eye-space point in front of the eye.
    void ToWindow(Vec3 p, double& x, double& y) const {
        const double s = -p.z;
        x = (p.x / (s * tanHalf * aspect) + 1) * w / 2;
        y = (p.y / (s * tanHalf) + 1) * h / 2;
    }
};

Projection MakeProjection(int w, int h) {
    return {w, h, std::tan(kFovY / 2 * kPi / 180), static_cast<double>(w) / h};
}

// Window depth of an eye-space point at distance s along -z.
double WindowDepth(double s) {
    const double zndc = (kFar + kNear) / (kFar - kNear) - 2 * kFar * kNear / ((kFar - kNear) * s);
    return 0.5 * (zndc + 1);
}

// ---- ray casting --------------------------------------------------------

struct Plane {
    Vec3 n;
    // n is the unnormalised outward Newell normal, and c is n dotted with the face centroid.
    double c;  // inside: n . p <= c
};

using EyeSolid = std::vector<Plane>;

// Planes are taken after the move to eye space, so every ray is a line through the origin and only
// the direction changes per pixel.
EyeSolid ToEye(const Solid& s, const Mat3x4& mv) {
    std::vector<Vec3> eye;
    for (const Vec3& p : s.verts) eye.push_back(mv.Apply(p));
    EyeSolid planes;
    for (const auto& f : s.faces) {
        const Vec3 n = FaceNormal(eye, f);
        planes.push_back({n, Dot(n, Centroid(eye, f))});
    }
    return planes;
}

struct Hit {
    bool hit = false;
    double front = 0, back = 0;  // window depths where the ray enters and leaves
};

// Along s·dir with dir.z = -1, s is the eye distance WindowDepth expects. Each plane gives n·dir·s
// ≤ c: a negative denominator bounds entry from below, a positive one bounds exit from above. A
// parallel plane with c < 0 keeps the whole ray outside.
Hit Intersect(const EyeSolid& planes, Vec3 dir) {
    double sIn = 0, sOut = std::numeric_limits<double>::infinity();
    for (const Plane& p : planes) {
        const double den = Dot(p.n, dir);
        if (den == 0) {
            if (p.c < 0) return {};
            continue;
        }
        const double t = p.c / den;
        if (den < 0)
            sIn = std::max(sIn, t);
        else
            sOut = std::min(sOut, t);
    }
    // An empty interval is a miss. So is a solid entered at or before the near plane, since sIn
    // starts at 0.
    if (!(sIn < sOut) || sIn <= kNear) return {};
    return {true, WindowDepth(sIn), WindowDepth(sOut)};
}

// Which surface holds the depth: a list, a solid in it, and front or back.
struct Source {
    List list = List::None;
    int index = -1;
    bool front = true;
    bool operator==(const Source&) const = default;
};

struct Outcome {
    List shownList = List::None;
    int shownIndex = -1;
    Source source;
    double depth = 1.0;
    bool tie = false;
    // Ignores depth and tie, so neighbouring samples compare only by the solid shown and the
    // surface holding the depth.
    bool SameAs(const Outcome& o) const {
        return shownList == o.shownList && shownIndex == o.shownIndex && source == o.source;
    }
};

struct EyeScene {
    std::vector<EyeSolid> A, B, C;
};

// The renderer's per-pixel work, followed step by step in depth order.
Outcome Evaluate(const EyeScene& sc, Vec3 dir) {
    std::vector<Hit> ha, hb, hc;
    for (const auto& s : sc.A) ha.push_back(Intersect(s, dir));
    for (const auto& s : sc.B) hb.push_back(Intersect(s, dir));
    for (const auto& s : sc.C) hc.push_back(Intersect(s, dir));

    Outcome o;
    // kTieTol separates exact equality from a tie.
    auto near = [](double a, double b) { return std::abs(a - b) < kTieTol; };
    double d = 1.0;
    Source src;
    // A face drawn with GL_LESS over the current depth.
    auto less = [&](double v, Source s) {
        // A different surface within kTieTol of the current depth is flagged even when it loses,
        // because GPU rounding could make it win.
        if (s != src && near(v, d)) o.tie = true;
        if (v < d) {
            d = v;
            src = s;
            return true;
        }
        return false;
    };

    // Stage 1: C in colour over the cleared buffers.
    for (size_t j = 0; j < hc.size(); ++j)
        if (hc[j].hit && less(hc[j].front, {List::C, static_cast<int>(j), true})) {
            // Stage 1 writes colour, so the shown solid is the nearest C front; d starts at the
            // cleared value 1.0.
            o.shownList = List::C;
            o.shownIndex = static_cast<int>(j);
        }
    // Stage 2: nearest front face of A and C.
    for (size_t i = 0; i < ha.size(); ++i)
        if (ha[i].hit) less(ha[i].front, {List::A, static_cast<int>(i), true});
    // Each C front already went in at the same depth in stage 1, so this loop never lowers d; it
    // only records ties with A's fronts.
    for (size_t j = 0; j < hc.size(); ++j)
        if (hc[j].hit) less(hc[j].front, {List::C, static_cast<int>(j), true});
    // Stage 3: the B list three times; a step moves the depth to the solid's
    // far wall when its front face is in front of the depth and its back face behind.
    for (int pass = 0; pass < 3; ++pass)
        for (size_t k = 0; k < hb.size(); ++k) {
            if (!hb[k].hit) continue;
            // Both tests are strict, matching the renderer's GL_LESS count against GL_GREATER
            // push.
            const bool inFront = hb[k].front < d, behind = hb[k].back > d;
            // The depth being this solid's own far wall is no tie.
            const bool own = src == Source{List::B, static_cast<int>(k), false};
            // After a push, d equals this solid's own back depth exactly, so that back cannot tie
            // with itself.
            const bool nearFront = near(hb[k].front, d), nearBack = !own && near(hb[k].back, d);
            // Flags a tie whenever a depth within kTieTol of d sits on the edge of the push test
            // and could flip the step's result.
            if ((nearFront && (behind || nearBack)) || (nearBack && (inFront || nearFront))) o.tie = true;
            // Pushes d to the far wall, and that wall becomes the depth's source. In a later pass,
            // a push can then carry on through a solid earlier in the list.
            if (inFront && behind) {
                d = hb[k].back;
                src = {List::B, static_cast<int>(k), false};
            }
        }
    // Stage 4: clip to A's back faces, return to C's front faces.
    for (size_t i = 0; i < ha.size(); ++i)
        if (ha[i].hit) less(ha[i].back, {List::A, static_cast<int>(i), false});
    // After clipping, a C front nearer than the clipped depth takes the depth back.
    for (size_t j = 0; j < hc.size(); ++j)
        if (hc[j].hit) less(hc[j].front, {List::C, static_cast<int>(j), true});
    // Stage 5: A and C front faces, then B back faces, at exactly the depth.
    auto equal = [&](double v, Source s) {
        // The renderer redraws identical vertices, so only the surface that wrote d passes
        // GL_EQUAL. When src is an A back face, nothing here matches and the pixel keeps stage 1's
        // colour: a C front or the clear colour.
        if (s == src) {
            o.shownList = s.list;
            o.shownIndex = s.index;
        } else if (near(v, d)) {
            o.tie = true;
        }
    };
    for (size_t i = 0; i < ha.size(); ++i)
        if (ha[i].hit) equal(ha[i].front, {List::A, static_cast<int>(i), true});
    for (size_t j = 0; j < hc.size(); ++j)
        if (hc[j].hit) equal(hc[j].front, {List::C, static_cast<int>(j), true});
    for (size_t k = 0; k < hb.size(); ++k)
        if (hb[k].hit) equal(hb[k].back, {List::B, static_cast<int>(k), false});
    o.source = src;
    o.depth = d;
    return o;
}

const std::vector<Solid>& ListOf(const Scene& s, List l) {
    // A static empty list lets List::None return a reference too.
    static const std::vector<Solid> none;
    switch (l) {
        case List::A: return s.A;
        case List::B: return s.B;
        case List::C: return s.C;
        default: return none;
    }
}

const char* Name(List l) {
    switch (l) {
        case List::A: return "A";
        case List::B: return "B";
        case List::C: return "C";
        default: return "clear";
    }
}

}  // namespace

std::function<void(int)> g_callHook;

Solid Box(Vec3 c, Vec3 h, double angleDeg, Vec3 axis) {
    std::vector<Vec3> local;
    // Bits 0, 1 and 2 of i choose the sign of x, y and z, so face {0, 1, 3, 2} is the -z face;
    // Place fixes every face's winding.
    for (int i = 0; i < 8; ++i) local.push_back({i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z});
    return Place(local, {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}}, c,
                 angleDeg, axis);
}

Solid Prism(Vec3 c, double r, double hz, double angleDeg, Vec3 axis) {
    std::vector<Vec3> local;
    for (double z : {-hz, hz})
        for (int i = 0; i < 3; ++i) {
            // The triangle's corners lie at 90, 210 and 330 degrees. Indices 0 to 2 are at -hz and
            // 3 to 5 at +hz; side face i joins corners i and i + 1.
            const double a = (90 + 120 * i) * kPi / 180;
            local.push_back({r * std::cos(a), r * std::sin(a), z});
        }
    return Place(local, {{0, 1, 2}, {3, 4, 5}, {0, 1, 4, 3}, {1, 2, 5, 4}, {2, 0, 3, 5}}, c, angleDeg, axis);
}

void PaintDistinct(Scene& s) {
    // The 230 channel names the list and the second channel, 20 + 6i, names the index: B's solid 2
    // is (0, 230, 32). Since no solid is black, Identify can read black as the clear colour.
    auto paint = [](std::vector<Solid>& l, int big, int mid) {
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

// Slots run 0, 1, ... through A, then B, then C, so firstB and firstC mark where B and C begin.
// Each slot keeps a pointer into s; slots past the last solid keep whatever an earlier call left.
Procs BindScene(const Scene& s) {
    Procs p;
    int k = 0;
    auto bind = [&](const std::vector<Solid>& l, std::vector<ORVANEPROCEDURE>& out) {
        for (const Solid& solid : l) {
            if (k >= kMaxSlots) throw std::runtime_error("scene has more solids than procedure slots");
            g_slots[k] = &solid;
            out.push_back(kSlotProcs[k++]);
        }
    };
    bind(s.A, p.A);
    p.firstB = k;
    bind(s.B, p.B);
    p.firstC = k;
    bind(s.C, p.C);
    return p;
}

void DefaultRenderer(std::span<const ORVANEPROCEDURE> A, std::span<const ORVANEPROCEDURE> B,
                     std::span<const ORVANEPROCEDURE> C, bool pointerForm) {
    // The pointer form passes first element and last index, so an empty list passes -1.
    if (pointerForm)
        COMPILECSG(A.data(), static_cast<int32_t>(A.size()) - 1, B.data(), static_cast<int32_t>(B.size()) - 1,
                   C.data(), static_cast<int32_t>(C.size()) - 1);
    else
        COMPILECSG(A, B, C);
}

Image RenderScene(const test::HeadlessGL& gl, const Scene& s, const View& v, const RenderOptions& o,
                  const Renderer& r) {
    // The state a frame of the demo gives the renderer.
    OPENGL_INIT(100, 0, 0, 0, 0);
    SETGLREFRACTIVE();
    SETGLFILL();
    glLineWidth(1);
    glDisable(GL_STENCIL_TEST);
    // Stencil test off and its settings at defaults, so state from an earlier frame in the same
    // context doesn't carry in.
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilMask(~0u);
    glClearStencil(0);
    if (o.lit) {
        SETGLLIGHT(GL_LIGHT0, 0, 0, 0, 1);  // at the eye
    } else {
        glDisable(GL_LIGHTING);
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // The noise goes in after the clear, so it survives into the renderer's call.
    if (o.scrambleStencil) {
        ScrambleStencil(gl, o.stencilSeed);
    }
    // Same order as ModelView, so GPU and reference share one camera.
    glTranslatef(static_cast<float>(v.tx), static_cast<float>(v.ty), static_cast<float>(-v.dist));
    glRotatef(static_cast<float>(v.rotX), 1, 0, 0);
    glRotatef(static_cast<float>(v.rotY), 0, 1, 0);
    glRotatef(static_cast<float>(v.rotZ), 0, 0, 1);
    const Procs p = BindScene(s);
    if (o.debug) DEBUGCSGON();
    // The path flags are global; they are saved and restored so one frame's options don't reach
    // the next.
    const bool wasFast = ENABLEFASTCSG, wasRobust = ENABLEROBUSTCSG;
    ENABLEFASTCSG = o.fast;
    ENABLEROBUSTCSG = o.robust;
    r(p.A, p.B, p.C, o.pointerForm);
    ENABLEFASTCSG = wasFast;
    ENABLEROBUSTCSG = wasRobust;
    // Called whether or not debug was on, so the debug drawing never stays switched on.
    DEBUGCSGOFF();
    glFinish();
    Image img;
    img.w = gl.width();
    img.h = gl.height();
    img.rgba = gl.ReadRGBA();
    img.depth = gl.ReadDepth();
    return img;
}

// Each pixel is evaluated at its centre, then at four corners kEdgeRadius away. Any change in the
// solid shown or in the depth's source marks an edge. The steepest corner gives the depth slope
// per pixel: a change of 0.003 at 0.03 pixel means 0.1 per pixel, so depthSlack = 0.002.
Reference RayCast(int w, int h, const Scene& s, const View& v) {
    const Mat3x4 mv = ModelView(v);
    const Projection proj = MakeProjection(w, h);
    EyeScene sc;
    for (const Solid& x : s.A) sc.A.push_back(ToEye(x, mv));
    for (const Solid& x : s.B) sc.B.push_back(ToEye(x, mv));
    for (const Solid& x : s.C) sc.C.push_back(ToEye(x, mv));
    Reference ref;
    ref.w = w;
    ref.h = h;
    ref.px.resize(static_cast<size_t>(w) * h);
    const double e = kEdgeRadius;
    const double offsets[4][2] = {{-e, -e}, {e, -e}, {-e, e}, {e, e}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            const Outcome o = Evaluate(sc, proj.Ray(cx, cy));
            bool ambiguous = o.tie;
            double slope = 0;  // depth change per pixel
            for (const auto& off : offsets) {
                // Sampling stops at the first disagreement or tie, so slope then covers only the
                // corners taken; a tie leaves it 0.
                if (ambiguous) break;
                const Outcome n = Evaluate(sc, proj.Ray(cx + off[0], cy + off[1]));
                if (!n.SameAs(o)) ambiguous = true;
                slope = std::max(slope, std::abs(n.depth - o.depth) / e);
            }
            RefPixel& p = ref.px[static_cast<size_t>(y) * w + x];
            p.shownList = o.shownList;
            p.shownIndex = o.shownIndex;
            p.depth = o.depth;
            p.ambiguous = ambiguous;
            p.depthSlack = slope / 50;
        }
    return ref;
}

// Every face adds all its edges, so each edge of a closed solid appears twice, once for each face
// that shares it.
std::vector<Segment2> ProjectedEdges(int w, int h, const std::vector<Solid>& solids, const View& v) {
    const Mat3x4 mv = ModelView(v);
    const Projection proj = MakeProjection(w, h);
    std::vector<Segment2> out;
    for (const Solid& s : solids)
        for (const auto& f : s.faces)
            for (size_t i = 0; i < f.size(); ++i) {
                Segment2 seg;
                proj.ToWindow(mv.Apply(s.verts[f[i]]), seg.x0, seg.y0);
                proj.ToWindow(mv.Apply(s.verts[f[(i + 1) % f.size()]]), seg.x1, seg.y1);
                out.push_back(seg);
            }
    return out;
}

void PixelOf(int w, int h, const View& v, Vec3 world, int& px, int& py) {
    double x, y;
    MakeProjection(w, h).ToWindow(ModelView(v).Apply(world), x, y);
    px = static_cast<int>(std::floor(x));
    py = static_cast<int>(std::floor(y));
}

Vec3 EyeOf(const View& v, Vec3 world) { return ModelView(v).Apply(world); }
double WindowDepthAt(double s) { return WindowDepth(s); }

// The foot of the perpendicular is clamped to the segment; a zero-length segment measures to its
// first point. An empty list gives infinity.
double DistanceToSegments(double x, double y, const std::vector<Segment2>& segs) {
    double best = std::numeric_limits<double>::infinity();
    for (const Segment2& s : segs) {
        const double dx = s.x1 - s.x0, dy = s.y1 - s.y0, len2 = dx * dx + dy * dy;
        double t = len2 > 0 ? ((x - s.x0) * dx + (y - s.y0) * dy) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(x - (s.x0 + t * dx), y - (s.y0 + t * dy)));
    }
    return best;
}

// Colours must match all three bytes exactly, so lit images cannot be identified; the first match
// in A, B, C order wins.
RefPixel Identify(const Scene& s, const uint8_t* rgba) {
    RefPixel p;
    if (rgba[0] == 0 && rgba[1] == 0 && rgba[2] == 0) return p;
    for (List l : {List::A, List::B, List::C}) {
        const auto& solids = ListOf(s, l);
        for (size_t i = 0; i < solids.size(); ++i)
            if (std::equal(solids[i].rgb, solids[i].rgb + 3, rgba)) {
                p.shownList = l;
                p.shownIndex = static_cast<int>(i);
                return p;
            }
    }
    p.shownIndex = -2;
    return p;
}

Comparison Compare(const Scene& s, const Reference& ref, const Image& img, double depthTol, bool colours) {
    Comparison c;
    for (int y = 0; y < ref.h; ++y)
        for (int x = 0; x < ref.w; ++x) {
            const size_t i = static_cast<size_t>(y) * ref.w + x;
            const RefPixel& r = ref.px[i];
            ++c.pixels;
            if (r.ambiguous) ++c.ambiguous;
            const RefPixel got = Identify(s, &img.rgba[i * 4]);
            const bool colourBad = colours && (got.shownList != r.shownList || got.shownIndex != r.shownIndex);
            const double depthErr = std::abs(img.depth[i] - r.depth);
            // The fixed tolerance widens by the pixel's own slack on steep surfaces.
            const bool depthBad = depthErr > depthTol + r.depthSlack;
            if (colourBad) ++c.colourMismatch;
            if (depthBad) ++c.depthMismatch;
            // Only pixels that are unflagged and correctly coloured feed the largest depth error.
            if (!r.ambiguous && !colourBad) c.maxDepthErrorClear = std::max(c.maxDepthErrorClear, depthErr);
            if ((colourBad || depthBad) && !r.ambiguous) {
                // Only the first unflagged mismatch is described, in row order starting at the
                // bottom row.
                if (c.mismatchOutsideEdges++ == 0) {
                    std::ostringstream m;
                    m << "pixel (" << x << ", " << y << "): expected " << Name(r.shownList) << r.shownIndex
                      << " at depth " << r.depth << ", got " << Name(got.shownList) << got.shownIndex
                      << " (rgb " << int(img.rgba[i * 4]) << "," << int(img.rgba[i * 4 + 1]) << ","
                      << int(img.rgba[i * 4 + 2]) << ") at depth " << img.depth[i];
                    c.firstBad = m.str();
                }
            }
        }
    return c;
}

void ScrambleStencil(const test::HeadlessGL& gl, uint32_t seed) {
    // The same seed always gives the same noise; each byte keeps the low 8 bits of a draw.
    std::mt19937 rng(seed);
    std::vector<uint8_t> noise(static_cast<size_t>(gl.width()) * gl.height());
    for (auto& b : noise) b = static_cast<uint8_t>(rng());
    // glWindowPos puts the raster origin at the bottom-left corner whatever the matrices hold. An
    // alignment of 1 suits rows packed tight at any width.
    glWindowPos2i(0, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glDrawPixels(gl.width(), gl.height(), GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, noise.data());
}

int Differences(const Image& a, const Image& b) {
    int n = 0;
    // Depths are compared bit for bit, so two floats that are equal in value but differ in bits
    // still count as a difference.
    for (size_t i = 0; i < a.depth.size(); ++i)
        if (std::memcmp(&a.rgba[i * 4], &b.rgba[i * 4], 4) != 0 ||
            std::memcmp(&a.depth[i], &b.depth[i], sizeof(float)) != 0)
            ++n;
    return n;
}

}  // namespace orvane::csgtest
