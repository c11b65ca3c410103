#include "scene_draw.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "orvane/Orvane.h"

namespace orvane::scene {

namespace {

// What the drawing procedures draw. COMPILECSG takes plain procedures without
// arguments, so procedure number i of a fixed table draws solid i of this list.
struct SceneDrawState {
    std::vector<Solid> solids;
    std::vector<ORVANEPROCEDURE> kept, cutAway, added;
    std::vector<CSGSOLID> keptBoxed, cutAwayBoxed, addedBoxed;  // the same, each with its solid's box
    bool bounds = true;
};
SceneDrawState sceneDraw;

void DrawSolid(size_t i) {
    if (i >= sceneDraw.solids.size()) return;
    const Solid& s = sceneDraw.solids[i];
    glColor3f(s.color[0], s.color[1], s.color[2]);
    if (s.shape == Shape::Box)
        CUBO(0, 0, 0, s.lo[0], s.lo[1], s.lo[2], s.hi[0], s.hi[1], s.hi[2], 1);
    else
        SolidCone(s.x, s.y, s.z0, s.z1, s.r0, s.r1, s.segments);
}

template <size_t I>
void DrawSolidNumber() {
    DrawSolid(I);
}

template <size_t... I>
constexpr std::array<ORVANEPROCEDURE, sizeof...(I)> MakeProcedures(std::index_sequence<I...>) {
    return {&DrawSolidNumber<I>...};
}

constexpr auto kProcedures = MakeProcedures(std::make_index_sequence<static_cast<size_t>(kMaxSolids)>());

constexpr double kDegrees = 180.0 / std::numbers::pi;
constexpr double kHalfFieldOfView = 22.5 / kDegrees;  // 45 degrees vertical, as the library's view sets it

}  // namespace

std::optional<CsgPath> CsgPathFromName(std::string_view name) {
    if (name == "exact") return CsgPath::Exact;
    if (name == "fast") return CsgPath::Fast;
    if (name == "robust") return CsgPath::Robust;
    if (name == "tree") return CsgPath::Tree;
    return std::nullopt;
}

const char* CsgPathName(CsgPath path) {
    switch (path) {
    case CsgPath::Exact: return "exact";
    case CsgPath::Fast: return "fast";
    case CsgPath::Robust: return "robust";
    case CsgPath::Tree: return "tree";
    }
    return "?";
}

void UseCsgPath(CsgPath path) {
    ENABLETREECSG = path == CsgPath::Tree;
    ENABLEROBUSTCSG = path == CsgPath::Robust;
    // The robust switch takes precedence, so the fast one keeps its default under it.
    ENABLEFASTCSG = path != CsgPath::Exact;
}

CsgPath CurrentCsgPath() {
    if (ENABLETREECSG) return CsgPath::Tree;
    if (ENABLEROBUSTCSG) return CsgPath::Robust;
    return ENABLEFASTCSG ? CsgPath::Fast : CsgPath::Exact;
}

CsgPath NextCsgPath(CsgPath path) {
    switch (path) {
    case CsgPath::Exact: return CsgPath::Fast;
    case CsgPath::Fast: return CsgPath::Robust;
    case CsgPath::Robust: return CsgPath::Tree;
    case CsgPath::Tree: return CsgPath::Exact;
    }
    return CsgPath::Exact;
}

SceneView ViewOfScene(const Scene& scene, double aspect) {
    // Bounds of what shows (kept and added solids) for framing; of everything for the far plane.
    float shownLo[3] = {1, 1, 1}, shownHi[3] = {-1, -1, -1}, allLo[3] = {1, 1, 1}, allHi[3] = {-1, -1, -1};
    auto grow = [](float lo[3], float hi[3], const float slo[3], const float shi[3]) {
        const bool empty = lo[0] > hi[0];
        for (int k = 0; k < 3; ++k) {
            lo[k] = empty ? slo[k] : std::min(lo[k], slo[k]);
            hi[k] = empty ? shi[k] : std::max(hi[k], shi[k]);
        }
    };
    for (const Solid& s : scene.solids) {
        float lo[3], hi[3];
        SolidBounds(s, lo, hi);
        grow(allLo, allHi, lo, hi);
        if (s.role != Role::CutAway) grow(shownLo, shownHi, lo, hi);
    }
    if (shownLo[0] > shownHi[0]) std::copy(allLo, allLo + 3, shownLo), std::copy(allHi, allHi + 3, shownHi);
    if (shownLo[0] > shownHi[0]) {  // nothing at all: a unit cube about the origin
        for (int k = 0; k < 3; ++k) shownLo[k] = -1, shownHi[k] = 1;
        std::copy(shownLo, shownLo + 3, allLo);
        std::copy(shownHi, shownHi + 3, allHi);
    }

    SceneView v;
    double eye[3], dir[3], radius = 0;
    for (int k = 0; k < 3; ++k) {
        const double half = (static_cast<double>(shownHi[k]) - shownLo[k]) / 2;
        radius += half * half;
    }
    radius = std::max(std::sqrt(radius), 1e-3);
    if (scene.hasView) {
        std::copy(scene.centre, scene.centre + 3, v.centre);
        for (int k = 0; k < 3; ++k) eye[k] = scene.eye[k];
    } else {
        for (int k = 0; k < 3; ++k) v.centre[k] = static_cast<float>((static_cast<double>(shownLo[k]) + shownHi[k]) / 2);
        // The whole bounding sphere inside the narrower of the two fields of view.
        const double half = std::min(kHalfFieldOfView, std::atan(std::tan(kHalfFieldOfView) * aspect));
        const double distance = radius / std::sin(half) * 1.05;
        // From the front (-y), a little to the right and above.
        const double from[3] = {0.45, -0.8, 0.45};
        const double len = std::sqrt(from[0] * from[0] + from[1] * from[1] + from[2] * from[2]);
        for (int k = 0; k < 3; ++k) eye[k] = v.centre[k] + distance * from[k] / len;
    }
    double d = 0;
    for (int k = 0; k < 3; ++k) {
        dir[k] = eye[k] - v.centre[k];
        d += dir[k] * dir[k];
    }
    d = std::sqrt(d);
    v.distance = static_cast<float>(d);
    for (double& c : dir) c /= d;
    // In the library's y-up eye frame the direction to the eye is (x, z, -y):
    // turn it about y into the y-z plane, then tilt it onto +z.
    const double a = dir[0], b = dir[2], c = -dir[1];
    v.yaw = static_cast<float>(std::atan2(-a, c) * kDegrees);
    v.pitch = static_cast<float>(std::atan2(b, std::sqrt(a * a + c * c)) * kDegrees);

    // Far enough for every solid however the camera turns about the centre.
    double reach = 0;
    for (int corner = 0; corner < 8; ++corner) {
        double r2 = 0;
        for (int k = 0; k < 3; ++k) {
            const double p = (corner >> k & 1) ? allHi[k] : allLo[k];
            r2 += (p - v.centre[k]) * (p - v.centre[k]);
        }
        reach = std::max(reach, std::sqrt(r2));
    }
    v.farPlane = static_cast<float>((d + reach) * 2 + 1);
    // Above the scene, half-way towards the eye: lit faces face the viewer.
    for (int k = 0; k < 3; ++k) v.light[k] = static_cast<float>(v.centre[k] + dir[k] * d / 2);
    v.light[2] += static_cast<float>(radius);
    return v;
}

void ShowScene(const Scene& scene) {
    sceneDraw.solids = scene.solids;
    sceneDraw.kept.clear();
    sceneDraw.cutAway.clear();
    sceneDraw.added.clear();
    sceneDraw.keptBoxed.clear();
    sceneDraw.cutAwayBoxed.clear();
    sceneDraw.addedBoxed.clear();
    const size_t n = std::min(scene.solids.size(), kProcedures.size());
    for (size_t i = 0; i < n; ++i) {
        const Role role = scene.solids[i].role;
        auto& list = role == Role::Kept ? sceneDraw.kept : role == Role::CutAway ? sceneDraw.cutAway : sceneDraw.added;
        list.push_back(kProcedures[i]);
        auto& boxed = role == Role::Kept      ? sceneDraw.keptBoxed
                      : role == Role::CutAway ? sceneDraw.cutAwayBoxed
                                              : sceneDraw.addedBoxed;
        float lo[3], hi[3];
        SolidBounds(scene.solids[i], lo, hi);
        boxed.push_back({kProcedures[i], {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]}});
    }
}

void SceneStartup() {
    SETGLREFRACTIVE();
    SETGLLIGHT(GL_LIGHT0, 0.0f, 0.0f, 0.0f, 0.1f);
}

void DrawSceneFrame(const SceneView& view, bool debug) {
    OPENGL_INIT(view.farPlane, 0.0, 0.12, 0.12, 0.15);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(0, 0, -view.distance);
    glRotatef(view.pitch, 1, 0, 0);
    // After the tilt, so a horizontal drag turns the scene about its vertical axis.
    SETGLMOUSEMOVE(GL_M0, 2);
    glRotatef(view.yaw, 0, 1, 0);
    glRotatef(-90, 1, 0, 0);  // z up
    glTranslatef(-view.centre[0], -view.centre[1], -view.centre[2]);
    // Given after the camera, so the light stays put in the scene and turns with it.
    PUTGLPOINTLIGHT(GL_LIGHT0, 0.0f, view.light[0], view.light[1], view.light[2], 1.0f);
    TEXTUREOFF();
    glEnable(GL_COLOR_MATERIAL);
    if (debug) DEBUGCSGON();
    else DEBUGCSGOFF();
    if (sceneDraw.bounds)
        COMPILECSG(std::span<const CSGSOLID>(sceneDraw.keptBoxed), std::span<const CSGSOLID>(sceneDraw.cutAwayBoxed),
                   std::span<const CSGSOLID>(sceneDraw.addedBoxed));
    else
        COMPILECSG(sceneDraw.kept, sceneDraw.cutAway, sceneDraw.added);
}

void UseSceneBounds(bool on) { sceneDraw.bounds = on; }
bool SceneBoundsOn() { return sceneDraw.bounds; }

void SolidCone(float x, float y, float z0, float z1, float r0, float r1, int32_t n) {
    if (n < 3) return;
    const double h = static_cast<double>(z1) - z0;
    auto angle = [n](int32_t i) { return 2.0 * std::numbers::pi * (i % n) / n; };
    auto rimX = [&](int32_t i, float r) { return static_cast<float>(x + r * std::cos(angle(i))); };
    auto rimY = [&](int32_t i, float r) { return static_cast<float>(y + r * std::sin(angle(i))); };
    // The side's normal leans by the slope: (cos a * h, sin a * h, r0 - r1).
    const double lean = static_cast<double>(r0) - r1;
    glBegin(GL_QUAD_STRIP);
    for (int32_t i = 0; i <= n; ++i) {
        const double a = angle(i);
        const double nx = std::cos(a) * h, ny = std::sin(a) * h, len = std::sqrt(h * h + lean * lean);
        glNormal3f(static_cast<float>(nx / len), static_cast<float>(ny / len), static_cast<float>(lean / len));
        glVertex3f(rimX(i, r1), rimY(i, r1), z1);
        glVertex3f(rimX(i, r0), rimY(i, r0), z0);
    }
    glEnd();
    if (r1 > 0) {
        glBegin(GL_TRIANGLE_FAN);
        glNormal3f(0, 0, 1);
        glVertex3f(x, y, z1);
        for (int32_t i = 0; i <= n; ++i) glVertex3f(rimX(i, r1), rimY(i, r1), z1);
        glEnd();
    }
    if (r0 > 0) {
        glBegin(GL_TRIANGLE_FAN);
        glNormal3f(0, 0, -1);
        glVertex3f(x, y, z0);
        for (int32_t i = n; i >= 0; --i) glVertex3f(rimX(i, r0), rimY(i, r0), z0);
        glEnd();
    }
}

}  // namespace orvane::scene
