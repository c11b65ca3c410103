#include "model_draw.h"

#include <GL/gl.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "orvane/csg/csg_gl.h"
#include "orvane/platform/platform.h"

namespace orvane::openscad {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfFieldOfView = 22.5 * kPi / 180;
// Leaves without a colour of their own: kept material in yellow, what is cut
// away (under an odd number of subtractions) in green, as OpenSCAD's preview
// paints them.
constexpr float kKeptColour[4] = {0.976f, 0.843f, 0.173f, 1.0f};
constexpr float kCutColour[4] = {0.616f, 0.796f, 0.318f, 1.0f};

// Measured on OpenSCAD 2021.01's PNG exports of a cut cube: the background,
// and each face's colour under its two lights taken back to the material's.
constexpr ColourScheme kSchemes[] = {
#define RGB(hex) {((hex) >> 16) / 255.0f, (((hex) >> 8) & 0xff) / 255.0f, ((hex) & 0xff) / 255.0f}
    {"Cornfield", RGB(0xffffe5), RGB(0xf9d72c), RGB(0x9dcb51)},
    {"Metallic", RGB(0xaaaaff), RGB(0xddddff), RGB(0xdd22dd)},
    {"Sunset", RGB(0xaa4444), RGB(0xffaaaa), RGB(0x882233)},
    {"Starnight", RGB(0x000000), RGB(0xffffe0), RGB(0x00ffff)},
    {"BeforeDawn", RGB(0x333333), RGB(0xcccccc), RGB(0x5563dd)},
    {"Nature", RGB(0xfafafa), RGB(0x16a085), RGB(0xdbf4da)},
    {"DeepOcean", RGB(0x333333), RGB(0xeeeeee), RGB(0x0babc8)},
    {"Solarized", RGB(0xfdf6e3), RGB(0xb58800), RGB(0x882233)},
    {"Tomorrow", RGB(0xf8f8f8), RGB(0x4271ae), RGB(0xf5871f)},
    {"Tomorrow Night", RGB(0x1d1f21), RGB(0x81a2be), RGB(0xde935f)},
    {"Monotone", RGB(0xffffe5), RGB(0xf9d72c), RGB(0xf9d72c)},  // cuts painted as kept
#undef RGB
};
const ColourScheme* g_scheme = nullptr;

enum class Paint : uint8_t { Own, Kept, Cut };

struct LeafArrays {
    GLint first = 0;
    GLsizei count = 0;
    Paint paint = Paint::Kept;
    float colour[4] = {};  // a leaf's own
};

struct ModelDraw {
    std::vector<float> positions, normals;  // three floats a vertex, three vertices a triangle
    std::vector<LeafArrays> leaves;
    CsgTree tree;
    double lo[3] = {}, hi[3] = {};
    bool empty = true;
};
ModelDraw g_model;

// The arrays again in a buffer object of the context that drew last (the
// positions, then the normals), put there once: drawn from client memory,
// the driver would copy each leaf's vertices anew for every pass of every
// frame, into memory that is fresh on the first frame. None where the
// context lacks buffer objects; the client arrays serve then.
struct ModelBuffer {
    platform::HGLRC context = 0;
    GLuint name = 0;
    bool filled = false;  // with the model ShowModel gave last
};
ModelBuffer g_buffer;

// Makes the buffer hold the model's arrays in the current context, where it
// has buffer objects (DrawLeaf draws from client memory otherwise).
void FillBuffer() {
    ModelBuffer& b = g_buffer;
    const csggl::Gl43Calls& gl = csggl::Gl43();
    if (!gl.GenBuffers || !gl.BindBuffer || !gl.BufferData || !gl.BufferSubData || !gl.IsBuffer) return;
    const platform::HGLRC now = platform::wglGetCurrentContext();
    // A name made in another context (or in a deleted one whose handle came
    // back) is dropped, not deleted: here it may be someone else's.
    if (b.context != now || !gl.IsBuffer(b.name)) {
        b.context = now;
        gl.GenBuffers(1, &b.name);
        b.filled = false;
    }
    if (b.filled) return;
    const GLsizeiptr half = static_cast<GLsizeiptr>(g_model.positions.size() * sizeof(float));
    gl.BindBuffer(GL_ARRAY_BUFFER, b.name);
    gl.BufferData(GL_ARRAY_BUFFER, 2 * half, nullptr, GL_STATIC_DRAW);
    gl.BufferSubData(GL_ARRAY_BUFFER, 0, half, g_model.positions.data());
    gl.BufferSubData(GL_ARRAY_BUFFER, half, half, g_model.normals.data());
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    b.filled = true;
}

void DrawLeaf(uintptr_t index) {
    const LeafArrays& leaf = g_model.leaves[index];
    if (leaf.paint == Paint::Own) glColor4fv(leaf.colour);
    else if (g_scheme) glColor3fv(leaf.paint == Paint::Cut ? g_scheme->cut : g_scheme->kept);
    else glColor4fv(leaf.paint == Paint::Cut ? kCutColour : kKeptColour);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    const bool buffered = g_buffer.filled && g_buffer.context == platform::wglGetCurrentContext();
    if (buffered) {
        csggl::Gl43().BindBuffer(GL_ARRAY_BUFFER, g_buffer.name);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glNormalPointer(GL_FLOAT, 0, reinterpret_cast<const void*>(g_model.positions.size() * sizeof(float)));
    } else {
        glVertexPointer(3, GL_FLOAT, 0, g_model.positions.data());
        glNormalPointer(GL_FLOAT, 0, g_model.normals.data());
    }
    glDrawArrays(GL_TRIANGLES, leaf.first, leaf.count);
    if (buffered) csggl::Gl43().BindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// Whether each leaf lies under an odd number of subtractions.
std::vector<char> CutAway(const Model& m) {
    std::vector<char> cut(m.leaves.size(), 0);
    if (m.empty || m.nodes.empty()) return cut;
    struct Step {
        uint32_t node;
        bool odd;
    };
    std::vector<Step> stack{{m.root, false}};
    size_t steps = 0;
    while (!stack.empty() && ++steps < (size_t{1} << 24)) {
        const Step s = stack.back();
        stack.pop_back();
        const ModelNode& n = m.nodes[s.node];
        if (n.op == ModelOp::Leaf) {
            if (n.first < cut.size()) cut[n.first] = s.odd;
            continue;
        }
        for (uint32_t k = 0; k < n.count; ++k)
            stack.push_back({m.children[n.first + k], s.odd != (n.op == ModelOp::Difference && k > 0)});
    }
    return cut;
}

void Radius(const double lo[3], const double hi[3], double centre[3], double& radius) {
    radius = 0;
    for (int k = 0; k < 3; ++k) {
        centre[k] = (lo[k] + hi[k]) / 2;
        radius += (hi[k] - lo[k]) * (hi[k] - lo[k]) / 4;
    }
    radius = std::max(std::sqrt(radius), 1e-6);
}

// Near and far planes holding a sphere seen from `eye`.
void Planes(ModelCamera& c, const double centre[3], double radius) {
    double d = 0;
    for (int k = 0; k < 3; ++k) d += (c.eye[k] - centre[k]) * (c.eye[k] - centre[k]);
    d = std::sqrt(d);
    c.farPlane = (d + radius) * 1.05 + 1e-6;
    c.nearPlane = std::max(d - radius * 1.05, c.farPlane * 1e-4);
}

void LookAt(const ModelCamera& c) {
    double f[3], s[3], u[3];
    double len = 0;
    for (int k = 0; k < 3; ++k) f[k] = c.centre[k] - c.eye[k], len += f[k] * f[k];
    len = std::sqrt(len);
    for (double& v : f) v /= len;
    s[0] = f[1] * c.up[2] - f[2] * c.up[1];
    s[1] = f[2] * c.up[0] - f[0] * c.up[2];
    s[2] = f[0] * c.up[1] - f[1] * c.up[0];
    len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (double& v : s) v /= len;
    u[0] = s[1] * f[2] - s[2] * f[1];
    u[1] = s[2] * f[0] - s[0] * f[2];
    u[2] = s[0] * f[1] - s[1] * f[0];
    const double m[16] = {s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0, s[2], u[2], -f[2], 0, 0, 0, 0, 1};
    glMultMatrixd(m);
    glTranslated(-c.eye[0], -c.eye[1], -c.eye[2]);
}

void Light(GLenum light, const float position[4], const float diffuse[4]) {
    const float none[4] = {0, 0, 0, 1};
    glEnable(light);
    glLightfv(light, GL_POSITION, position);
    glLightfv(light, GL_DIFFUSE, diffuse);
    glLightfv(light, GL_AMBIENT, none);
    glLightfv(light, GL_SPECULAR, none);
}

}  // namespace

void ShowModel(const Model& model) {
    ModelDraw& d = g_model;
    d = ModelDraw{};
    g_buffer.filled = false;
    d.empty = model.empty || model.nodes.empty();
    const std::vector<char> cut = CutAway(model);
    for (size_t i = 0; i < model.leaves.size(); ++i) {
        const ModelLeaf& leaf = model.leaves[i];
        LeafArrays a;
        a.first = static_cast<GLint>(d.positions.size() / 3);
        const std::vector<float>& p = leaf.mesh.positions;
        const std::vector<uint32_t>& t = leaf.mesh.triangles;
        for (size_t k = 0; k + 2 < t.size(); k += 3) {
            const float* v[3] = {&p[size_t(t[k]) * 3], &p[size_t(t[k + 1]) * 3], &p[size_t(t[k + 2]) * 3]};
            const double e1[3] = {double(v[1][0]) - v[0][0], double(v[1][1]) - v[0][1], double(v[1][2]) - v[0][2]};
            const double e2[3] = {double(v[2][0]) - v[0][0], double(v[2][1]) - v[0][1], double(v[2][2]) - v[0][2]};
            double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (len > 0) n[0] /= len, n[1] /= len, n[2] /= len;
            for (const float* c : v) {
                d.positions.insert(d.positions.end(), c, c + 3);
                for (double x : n) d.normals.push_back(static_cast<float>(x));
            }
        }
        a.count = static_cast<GLsizei>(d.positions.size() / 3) - a.first;
        a.paint = leaf.hasColor ? Paint::Own : cut[i] ? Paint::Cut : Paint::Kept;
        if (leaf.hasColor) std::copy(leaf.color, leaf.color + 4, a.colour);
        d.leaves.push_back(a);
        const CSGBOX box{leaf.lo[0], leaf.lo[1], leaf.lo[2], leaf.hi[0], leaf.hi[1], leaf.hi[2]};
        CsgAddLeaf(d.tree, DrawLeaf, i, box, leaf.convex);
    }
    // The model's nodes after the leaves' own: node k of the model is node
    // leaves + k here, and a model leaf node names its leaf's node.
    const uint32_t base = static_cast<uint32_t>(model.leaves.size());
    for (const ModelNode& n : model.nodes) {
        if (n.op == ModelOp::Leaf) {
            d.tree.nodes.push_back(d.tree.nodes[n.first]);
            continue;
        }
        const CsgOp op = n.op == ModelOp::Union ? CsgOp::Union
                         : n.op == ModelOp::Intersection ? CsgOp::Intersection
                                                         : CsgOp::Difference;
        d.tree.nodes.push_back({op, static_cast<uint32_t>(d.tree.children.size()), n.count});
        for (uint32_t k = 0; k < n.count; ++k) d.tree.children.push_back(base + model.children[n.first + k]);
    }
    d.tree.root = base + model.root;
    for (int k = 0; k < 3; ++k) d.lo[k] = model.lo[k], d.hi[k] = model.hi[k];
}

namespace {

// What can show: the box of the leaves that are not cut away (all, if none).
// OpenSCAD frames its preview on the same box: a difference on its first
// child, an intersection on all of its children.
void FramingBox(const Model& model, double lo[3], double hi[3]) {
    for (int k = 0; k < 3; ++k) lo[k] = model.lo[k], hi[k] = model.hi[k];
    const std::vector<char> cut = CutAway(model);
    bool any = false;
    for (size_t i = 0; i < model.leaves.size(); ++i) {
        if (cut[i]) continue;
        const ModelLeaf& l = model.leaves[i];
        for (int k = 0; k < 3; ++k) {
            lo[k] = any ? std::min(lo[k], double(l.lo[k])) : l.lo[k];
            hi[k] = any ? std::max(hi[k], double(l.hi[k])) : l.hi[k];
        }
        any = true;
    }
}

// Up to `most` numbers apart by commas, the whole text; how many, or -1.
int ParseNumbers(std::string_view text, double* v, int most) {
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < most; ++i) {
        if (i > 0) {
            if (p == end) return i;
            if (*p != ',') return -1;
            ++p;
        }
        const auto r = std::from_chars(p, end, v[i]);
        if (r.ec != std::errc() || !std::isfinite(v[i])) return -1;
        p = r.ptr;
    }
    return p == end ? most : -1;
}

}  // namespace

ModelCamera FrameModel(const Model& model, double aspect) {
    ModelCamera c;
    double lo[3], hi[3];
    FramingBox(model, lo, hi);
    double radius;
    Radius(lo, hi, c.centre, radius);
    if (model.empty) radius = 1;
    double allCentre[3], allRadius;
    const double allLo[3] = {model.lo[0], model.lo[1], model.lo[2]}, allHi[3] = {model.hi[0], model.hi[1], model.hi[2]};
    Radius(allLo, allHi, allCentre, allRadius);
    const double half = std::min(kHalfFieldOfView, std::atan(std::tan(kHalfFieldOfView) * aspect));
    const double distance = radius / std::sin(half) * 1.05;
    const double from[3] = {0.45, -0.8, 0.45};
    const double len = std::sqrt(from[0] * from[0] + from[1] * from[1] + from[2] * from[2]);
    for (int k = 0; k < 3; ++k) c.eye[k] = c.centre[k] + distance * from[k] / len;
    Planes(c, allCentre, model.empty ? radius : allRadius);  // the planes hold every leaf
    return c;
}

std::optional<ModelCamera> CameraFromText(std::string_view text, const Model& model) {
    double v[6];
    if (ParseNumbers(text, v, 6) != 6) return std::nullopt;
    ModelCamera c;
    double dir[3], len = 0;
    for (int k = 0; k < 3; ++k) {
        c.eye[k] = v[k];
        c.centre[k] = v[3 + k];
        dir[k] = v[3 + k] - v[k];
        len += dir[k] * dir[k];
    }
    if (len == 0) return std::nullopt;
    len = std::sqrt(len);
    if (std::abs(dir[2]) / len > 0.999) c.up[0] = 0, c.up[1] = 1, c.up[2] = 0;  // looking along z
    const double lo[3] = {model.lo[0], model.lo[1], model.lo[2]}, hi[3] = {model.hi[0], model.hi[1], model.hi[2]};
    double centre[3], radius;
    Radius(lo, hi, centre, radius);
    Planes(c, centre, radius);
    return c;
}

std::optional<ScadCamera> ScadCameraFromText(std::string_view text) {
    double v[7];
    const int n = ParseNumbers(text, v, 7);
    ScadCamera c;
    if (n == 7) {
        if (!(v[6] > 0)) return std::nullopt;
        std::copy(v, v + 3, c.translate);
        std::copy(v + 3, v + 6, c.rotate);
        c.distance = v[6];
        return c;
    }
    if (n != 6 || (v[0] == v[3] && v[1] == v[4] && v[2] == v[5])) return std::nullopt;
    c.vector = true;
    std::copy(v, v + 3, c.eye);
    std::copy(v + 3, v + 6, c.centre);
    return c;
}

ModelCamera CameraLikeOpenScad(const Model& model, const ScadView& view) {
    constexpr double kHalfView = 22.5 / 2 * kPi / 180;
    const ScadCamera given = view.camera.value_or(ScadCamera{});
    const bool viewAll = view.viewAll || !view.camera, autoCentre = view.autoCentre || !view.camera;
    // Everything as translate, rotate, distance: eye and centre give the
    // rotations that bring the eye there, z kept up; along z the picture
    // has y up, from above or below.
    double t[3], r[3] = {given.rotate[0], given.rotate[1], given.rotate[2]}, d = given.distance;
    std::copy(given.vector ? given.centre : given.translate, (given.vector ? given.centre : given.translate) + 3, t);
    if (given.vector) {
        const double dir[3] = {given.eye[0] - t[0], given.eye[1] - t[1], given.eye[2] - t[2]};
        const double across = std::hypot(dir[0], dir[1]);
        d = std::hypot(across, dir[2]);
        r[0] = std::atan2(across, dir[2]) * 180 / kPi;
        r[1] = 0;
        r[2] = across > 0 ? std::atan2(dir[0], -dir[1]) * 180 / kPi : dir[2] > 0 ? 0 : 180;
    }
    // --viewall puts the box's bounding sphere, seen about the point looked
    // at, in the field of view (the height alone, whatever the aspect);
    // --autocenter looks at the box's centre, but only with --viewall.
    if (viewAll && !model.empty) {
        double lo[3], hi[3], centre[3], radius;
        FramingBox(model, lo, hi);
        Radius(lo, hi, centre, radius);
        if (autoCentre) {
            std::copy(centre, centre + 3, t);
            d = radius / std::sin(kHalfView);
        } else {
            d = (std::hypot(centre[0] - t[0], centre[1] - t[1], centre[2] - t[2]) + radius) / std::sin(kHalfView);
        }
    }
    // The eye at distance d on the camera's z axis, its y axis up: turned by
    // x, then y, then z about the point looked at.
    const double a[3] = {r[0] * kPi / 180, r[1] * kPi / 180, r[2] * kPi / 180};
    const auto turn = [&](double v[3]) {
        double y = v[1] * std::cos(a[0]) - v[2] * std::sin(a[0]), z = v[1] * std::sin(a[0]) + v[2] * std::cos(a[0]);
        v[1] = y, v[2] = z;
        double x = v[0] * std::cos(a[1]) + v[2] * std::sin(a[1]);
        z = -v[0] * std::sin(a[1]) + v[2] * std::cos(a[1]);
        v[0] = x, v[2] = z;
        x = v[0] * std::cos(a[2]) - v[1] * std::sin(a[2]);
        y = v[0] * std::sin(a[2]) + v[1] * std::cos(a[2]);
        v[0] = x, v[1] = y;
    };
    ModelCamera c;
    double back[3] = {0, 0, d}, up[3] = {0, 1, 0};
    turn(back);
    turn(up);
    for (int k = 0; k < 3; ++k) c.centre[k] = t[k], c.eye[k] = t[k] + back[k], c.up[k] = up[k];
    c.fieldOfView = 22.5;
    c.orthographic = view.orthographic;
    // OpenSCAD's planes follow the distance alone, not the model.
    c.nearPlane = view.orthographic ? -100 * d : 0.1 * d;
    c.farPlane = 100 * d;
    return c;
}

std::span<const ColourScheme> ColourSchemes() { return kSchemes; }

const ColourScheme* ColourSchemeFromName(std::string_view name) {
    for (const ColourScheme& s : kSchemes)
        if (name == s.name) return &s;
    return nullptr;
}

void UseColourScheme(const ColourScheme* scheme) { g_scheme = scheme; }

std::optional<Shading> ShadingFromName(std::string_view name) {
    if (name == "lit") return Shading::Lit;
    if (name == "normal") return Shading::Normal;
    return std::nullopt;
}

namespace {

void Camera(const ModelCamera& c, void (*turn)()) {
    LookAt(c);
    if (!turn) return;
    glTranslated(c.centre[0], c.centre[1], c.centre[2]);
    turn();
    glTranslated(-c.centre[0], -c.centre[1], -c.centre[2]);
}

}  // namespace

namespace {

// Clear, camera, lights and material for either drawing.
void BeginFrame(const ModelCamera& camera, Shading shading, void (*turn)()) {
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    const double aspect = vp[3] > 0 ? double(vp[2]) / vp[3] : 1.0;
    if (shading == Shading::Normal) glClearColor(0, 0, 0, 1);
    else if (g_scheme) glClearColor(g_scheme->background[0], g_scheme->background[1], g_scheme->background[2], 1);
    else glClearColor(0.12f, 0.12f, 0.15f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (!g_model.empty) FillBuffer();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double tangent = std::tan(camera.fieldOfView / 2 * kPi / 180);
    if (camera.orthographic) {
        const double top = tangent * std::hypot(camera.eye[0] - camera.centre[0], camera.eye[1] - camera.centre[1],
                                                camera.eye[2] - camera.centre[2]);
        glOrtho(-top * aspect, top * aspect, -top, top, camera.nearPlane, camera.farPlane);
    } else {
        const double top = camera.nearPlane * tangent;
        glFrustum(-top * aspect, top * aspect, -top, top, camera.nearPlane, camera.farPlane);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
    glShadeModel(GL_FLAT);
    const float none[4] = {0, 0, 0, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
    for (GLenum l = GL_LIGHT0; l < GL_LIGHT0 + 8; ++l) glDisable(l);
    if (shading == Shading::Normal) {
        Camera(camera, turn);
        // Lights along the world's axes, each adding half of one component
        // of the normal (negative light for the negative half), on a base of
        // a half: 0.5 + 0.5 n. Two-sided lighting turns the normal of a face
        // seen from behind (a cut's wall) out of the result.
        glDisable(GL_COLOR_MATERIAL);
        const float white[4] = {1, 1, 1, 1}, half[4] = {0.5f, 0.5f, 0.5f, 1};
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, none);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, half);
        for (int axis = 0; axis < 3; ++axis)
            for (int sign : {1, -1}) {
                float position[4] = {0, 0, 0, 0}, diffuse[4] = {0, 0, 0, 1};
                position[axis] = float(sign);
                diffuse[axis] = 0.5f * float(sign);
                Light(GLenum(GL_LIGHT0 + axis * 2 + (sign < 0)), position, diffuse);
            }
        return;
    }
    if (g_scheme) {
        // OpenSCAD's lights, found from its pictures: two opposite ones fixed
        // to the eye, up-left-front and down-right-back, on an ambient of a
        // fifth.
        const float white[4] = {1, 1, 1, 1}, ambient[4] = {0.2f, 0.2f, 0.2f, 1};
        const float upLeft[4] = {-1, 1, 1, 0}, downRight[4] = {1, -1, -1, 0};
        Light(GL_LIGHT0, upLeft, white);
        Light(GL_LIGHT1, downRight, white);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    } else {
        // A light at the eye, given before the camera so it stays there.
        const float position[4] = {0.3f, 0.4f, 1, 0}, diffuse[4] = {0.75f, 0.75f, 0.75f, 1};
        const float ambient[4] = {0.3f, 0.3f, 0.3f, 1};
        Light(GL_LIGHT0, position, diffuse);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    }
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    Camera(camera, turn);
}

}  // namespace

CsgTreeStatus DrawModelFrame(const ModelCamera& camera, Shading shading, std::string* why, void (*turn)()) {
    BeginFrame(camera, shading, turn);
    if (g_model.empty) return CsgTreeStatus::Drawn;
    return COMPILECSGTREE(g_model.tree, why);
}

void DrawModelLeaves(const ModelCamera& camera, Shading shading, void (*turn)()) {
    BeginFrame(camera, shading, turn);
    if (g_model.empty) return;
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    for (size_t i = 0; i < g_model.leaves.size(); ++i) DrawLeaf(i);
    glPopAttrib();
}

}  // namespace orvane::openscad
