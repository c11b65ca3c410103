// csg_bench: times the demo's castle frame headless through the stencil CSG
// renderer's exact, fast and robust paths, each with and without the
// castle's boxes, against a plain depth-tested frame of the same solids, each
// path's cost by stage, and the growth of the cost with the number of
// cut-away solids.
#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "demo/app.h"
#include "demo/castle.h"
#include "demo/frame.h"
#include "orvane/Orvane.h"
#include "orvane/csg/csg_bounds.h"

using namespace orvane;

namespace {

struct Stats {
    double q1, median, q3;
};

Stats Summarise(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) {
        const double pos = q * (ms.size() - 1);
        const size_t i = static_cast<size_t>(pos);
        const double f = pos - i;
        return i + 1 < ms.size() ? ms[i] * (1 - f) + ms[i + 1] * f : ms[i];
    };
    return {at(0.25), at(0.5), at(0.75)};
}

double CpuMs() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Sample {
    double wall, cpu;  // milliseconds; the CPU time counts the driver's raster threads too
    uint64_t faults;   // minor page faults, all threads
};

Sample TimeOne(const std::function<void()>& frame) {
    glFinish();
    const uint64_t f0 = platform::PageFaults();
    const double c0 = CpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    frame();
    glFinish();
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return {wall, CpuMs() - c0, platform::PageFaults() - f0};
}

struct Timing {
    Stats wall, cpu;
    double faults;  // mean page faults per frame
};

// Times the frames interleaved, one of each per round, after warm-up rounds
// (the driver compiles its shaders and its heap grows to what the frames
// need in the first few).
constexpr int kWarmRounds = 5;
std::vector<Timing> TimeInterleaved(const std::vector<std::function<void()>>& frames, int rounds) {
    std::vector<std::vector<double>> wall(frames.size()), cpu(frames.size());
    std::vector<uint64_t> faults(frames.size(), 0);
    for (int r = 0; r < kWarmRounds; ++r)
        for (const auto& f : frames) TimeOne(f);
    for (int r = 0; r < rounds; ++r)
        for (size_t i = 0; i < frames.size(); ++i) {
            const Sample t = TimeOne(frames[i]);
            wall[i].push_back(t.wall);
            cpu[i].push_back(t.cpu);
            faults[i] += t.faults;
        }
    std::vector<Timing> out;
    for (size_t i = 0; i < frames.size(); ++i)
        out.push_back({Summarise(wall[i]), Summarise(cpu[i]), static_cast<double>(faults[i]) / rounds});
    return out;
}

// The castle's solids, in the frame's three lists.
const ORVANEPROCEDURE kA[] = {csgdemo::MUROENST, csgdemo::TORREEST, csgdemo::TORRETETTO};
const ORVANEPROCEDURE kB[] = {
    csgdemo::MUROINT1,  csgdemo::MUROINT2,  csgdemo::TORREINT,  csgdemo::MERLI1,         csgdemo::MERLI2,
    csgdemo::MERLI3,    csgdemo::MERLI4,    csgdemo::MERLI5,    csgdemo::MERLI6,         csgdemo::MERLI7,
    csgdemo::MERLI1_,   csgdemo::MERLI2_,   csgdemo::MERLI3_,   csgdemo::MERLI4_,        csgdemo::MERLI5_,
    csgdemo::MERLI6_,   csgdemo::MERLI7_,   csgdemo::FINESTRE1, csgdemo::FINESTRE2,      csgdemo::FINESTRE3,
    csgdemo::FINESTRE1_, csgdemo::FINESTRE3_, csgdemo::TORREFINESTRE1, csgdemo::TORREFINESTRE2, csgdemo::INGRESSO};
const ORVANEPROCEDURE kC[] = {csgdemo::TERRENO};

// The demo frame's clears, camera, light and texturing, as it sets them
// before its CSG call.
void CastleView() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    OPENGL_I2D(0.0, 0.0, 0.0, 0.0);
    OPENGL_INIT(100.0, 0.0, 0.0, 0.0, 0.0);
    glTranslatef(0, 0, -40);
    glRotatef(25, 1, 0, 0);
    glTranslatef(0, -3, 0);
    SETGLMOUSEMOVE(GL_M0, 2);
    PUTGLPOINTLIGHT(GL_LIGHT0, 0.0f, -2.0f, 10.0f, 1.0f, 0.1f);
    TEXTUREON();
    glDisable(GL_COLOR_MATERIAL);
}

// The demo frame with every solid drawn once, depth-tested, instead of the CSG call.
void PlainCastleFrame() {
    CastleView();
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    for (auto p : kA) p();
    for (auto p : kB) p();
    for (auto p : kC) p();
    glDisable(GL_CULL_FACE);
}

// The castle as a CSG tree, (A1 u A2 u A3) - (B1 u ... u B25), its leaves
// promised convex (so it takes the robust path with boxes), then the ground
// drawn depth-tested, in the demo's view.
CsgTree g_castleTree;

void CallProcedure(uintptr_t p) { reinterpret_cast<ORVANEPROCEDURE>(p)(); }

void BuildCastleTree() {
    CsgTree& t = g_castleTree;
    std::vector<uint32_t> kept, diff;
    for (const CSGSOLID& a : csgdemo::CASTLE_A)
        kept.push_back(CsgAddLeaf(t, CallProcedure, reinterpret_cast<uintptr_t>(a.PROC), a.BOX, true));
    diff.push_back(CsgAddNode(t, CsgOp::Union, kept));
    for (const CSGSOLID& b : csgdemo::CASTLE_B)
        diff.push_back(CsgAddLeaf(t, CallProcedure, reinterpret_cast<uintptr_t>(b.PROC), b.BOX, true));
    t.root = CsgAddNode(t, CsgOp::Difference, diff);
}

void TreeCastleFrame() {
    CastleView();
    COMPILECSGTREE(g_castleTree);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    for (auto p : kC) p();
    glDisable(GL_CULL_FACE);
}

// The demo's own frame; with `boxes` it hands the renderer the castle's boxes.
void UsePath(CsgPath path) {
    ENABLEFASTCSG = path != CsgPath::Exact;
    ENABLEROBUSTCSG = path == CsgPath::Robust;
    ENABLETREECSG = path == CsgPath::Tree;
}

void CsgCastleFrame(CsgPath path, bool boxes) {
    UsePath(path);
    csgdemo::ABILITACONFINI = boxes;
    glClear(GL_COLOR_BUFFER_BIT);
    csgdemo::OPENGL_DRAW();
}

// ---- cost by stage -------------------------------------------------------
// The stage hook waits for the GPU at every stage boundary, so these frames
// run apart from the timed ones and add up to a little more.

// Columns: the renderer's stages 0 to 6, then its stage 8 (the bounds-aware
// path's steps done again after the first pass); 7 ends the frame.
// The tree path's stage 2 is its fragments counted and stored, 9 (the
// column "resolve") their resolving.
constexpr int kStages = 9;
const char* const kStageNames[kStages] = {"set-up", "C",     "kept depth", "subtract", "clip",
                                          "colour", "merge", "redo",       "resolve"};
double g_stageMs[kStages];
int g_lastStage = -1;
std::chrono::steady_clock::time_point g_lastTime;

// With --cpu-stages, stages are timed by the processor time of all the
// process's threads (the driver's included), which other load on the
// machine disturbs far less than the wall clock.
bool g_cpuStages = false;

std::chrono::steady_clock::time_point StageClock() {
    if (!g_cpuStages) return std::chrono::steady_clock::now();
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return std::chrono::steady_clock::time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

void OnStage(int32_t stage) {
    glFinish();
    const auto now = StageClock();
    if (g_lastStage >= 0) g_stageMs[g_lastStage] += std::chrono::duration<double, std::milli>(now - g_lastTime).count();
    g_lastStage = stage == 8 ? 7 : stage == 9 ? 8 : stage < 7 ? stage : -1;
    g_lastTime = now;
}

// Mean milliseconds per stage over the rounds, the frames taken in turn (one
// of each per round, after a warm-up round), as the timed frames are.
std::vector<std::vector<double>> StageCosts(const std::vector<std::function<void()>>& frames, int rounds) {
    for (const auto& f : frames) f();
    std::vector<std::vector<double>> sums(frames.size(), std::vector<double>(kStages, 0.0));
    CSGSTAGEHOOK = OnStage;
    for (int r = 0; r < rounds; ++r)
        for (size_t i = 0; i < frames.size(); ++i) {
            std::fill(std::begin(g_stageMs), std::end(g_stageMs), 0.0);
            g_lastStage = -1;
            frames[i]();
            for (int s = 0; s < kStages; ++s) sums[i][s] += g_stageMs[s] / rounds;
        }
    CSGSTAGEHOOK = nullptr;
    return sums;
}

void PrintStages(const char* name, const std::vector<double>& ms) {
    double total = 0;
    std::printf("  %-16s", name);
    for (double m : ms) {
        std::printf(" %10.2f", m);
        total += m;
    }
    std::printf(" %10.2f\n", total);
}

void PrintStageHeader() {
    std::printf("  %-16s", "stage (mean ms)");
    for (const char* n : kStageNames) std::printf(" %10s", n);
    std::printf(" %10s\n", "sum");
}

// ---- growth scene: a wall with N small boxes cut into it ---------------

int g_cuts = 0;

void SolidBox(float x0, float y0, float z0, float x1, float y1, float z1) {
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    glVertex3f(x0, y0, z1), glVertex3f(x1, y0, z1), glVertex3f(x1, y1, z1), glVertex3f(x0, y1, z1);
    glNormal3f(0, 0, -1);
    glVertex3f(x0, y0, z0), glVertex3f(x0, y1, z0), glVertex3f(x1, y1, z0), glVertex3f(x1, y0, z0);
    glNormal3f(1, 0, 0);
    glVertex3f(x1, y0, z0), glVertex3f(x1, y1, z0), glVertex3f(x1, y1, z1), glVertex3f(x1, y0, z1);
    glNormal3f(-1, 0, 0);
    glVertex3f(x0, y0, z0), glVertex3f(x0, y0, z1), glVertex3f(x0, y1, z1), glVertex3f(x0, y1, z0);
    glNormal3f(0, 1, 0);
    glVertex3f(x0, y1, z0), glVertex3f(x0, y1, z1), glVertex3f(x1, y1, z1), glVertex3f(x1, y1, z0);
    glNormal3f(0, -1, 0);
    glVertex3f(x0, y0, z0), glVertex3f(x1, y0, z0), glVertex3f(x1, y0, z1), glVertex3f(x0, y0, z1);
    glEnd();
}

void Wall() { SolidBox(-10, -7.5f, -1, 10, 7.5f, 1); }
void Ground() { SolidBox(-30, -9, -30, 30, -8, 30); }

// Cut k of N: a small box on an even grid over the wall's face.
CSGBOX CutBox(int k) {
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(g_cuts))));
    const float cell = 18.0f / side;
    const float x = -9 + cell * (k % side), y = -7 + cell * 0.75f * (k / side);
    return {x + cell * 0.2f, y + cell * 0.15f, 0.2f, x + cell * 0.8f, y + cell * 0.6f, 1.5f};
}

template <int K>
void Cut() {
    const CSGBOX b = CutBox(K);
    SolidBox(b.X0, b.Y0, b.Z0, b.X1, b.Y1, b.Z1);
}

template <int... K>
std::vector<ORVANEPROCEDURE> CutProcs(std::integer_sequence<int, K...>) {
    return {&Cut<K>...};
}

void GrowthView() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    OPENGL_INIT(100.0, 0.0, 0.0, 0.0, 0.0);
    TEXTUREOFF();
    glTranslatef(0, 0, -28);
    glRotatef(15, 1, 0, 0);
    glRotatef(20, 0, 1, 0);
}

std::vector<CSGSOLID> BoundedCuts(const std::vector<ORVANEPROCEDURE>& cuts) {
    std::vector<CSGSOLID> out;
    for (size_t k = 0; k < cuts.size(); ++k) out.push_back({cuts[k], CutBox(static_cast<int>(k))});
    return out;
}

// Mode 0 plain; 1, 2, 3 exact, fast, robust; 4, 5 fast and robust with boxes.
void GrowthFrame(int mode, const std::vector<ORVANEPROCEDURE>& cuts, const std::vector<CSGSOLID>& boxed) {
    GrowthView();
    if (mode == 0) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        Wall();
        for (auto p : cuts) p();
        Ground();
        glDisable(GL_CULL_FACE);
        return;
    }
    const CsgPath path = mode == 1 ? CsgPath::Exact : mode == 2 || mode == 4 ? CsgPath::Fast : CsgPath::Robust;
    UsePath(path);
    if (mode >= 4) {
        const CSGSOLID A[] = {{Wall, {-10, -7.5f, -1, 10, 7.5f, 1}}};
        const CSGSOLID C[] = {{Ground, {-30, -9, -30, 30, -8, 30}}};
        COMPILECSG(std::span<const CSGSOLID>(A), std::span<const CSGSOLID>(boxed), std::span<const CSGSOLID>(C));
        return;
    }
    const ORVANEPROCEDURE A[] = {Wall};
    const ORVANEPROCEDURE C[] = {Ground};
    COMPILECSG(A, cuts, C);
}

// Mean pixels of the cuts' screen rectangles in the growth view.
double MeanCutArea(const std::vector<CSGSOLID>& cuts) {
    GrowthView();
    const csgbounds::Camera cam = csgbounds::CurrentCamera();
    double sum = 0;
    for (const CSGSOLID& c : cuts) {
        const csgbounds::PixelRect r = csgbounds::ScreenRect(cam, c.BOX);
        if (!r.Empty()) sum += double(r.x1 - r.x0) * (r.y1 - r.y0);
    }
    return sum / cuts.size();
}

// ---- trees of growing size, through the tree path's fragment lists -------

std::vector<CSGBOX> g_treeBoxes;
struct Ball {
    float x, y, z, r;
};
std::vector<Ball> g_balls;

void DrawTreeBox(uintptr_t k) {
    const CSGBOX& b = g_treeBoxes[k];
    glColor3f(k == 0 ? 0.8f : 0.3f, 0.5f, k == 0 ? 0.3f : 0.8f);
    SolidBox(b.X0, b.Y0, b.Z0, b.X1, b.Y1, b.Z1);
}

// A ball of 16 slices and 8 stacks, faces counter-clockwise seen from outside.
void DrawBall(uintptr_t k) {
    const Ball& b = g_balls[k];
    glColor3f(0.4f + 0.5f * float(k % 2), 0.6f, 0.3f + 0.6f * float(k % 3) / 2);
    constexpr int kSlices = 16, kStacks = 8;
    constexpr double kPi = 3.14159265358979323846;
    glBegin(GL_QUADS);
    for (int i = 0; i < kStacks; ++i)
        for (int j = 0; j < kSlices; ++j) {
            const int corner[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
            for (const auto& c : corner) {
                const double polar = kPi * c[0] / kStacks, azimuth = 2 * kPi * c[1] / kSlices;
                const double nx = std::sin(polar) * std::cos(azimuth), ny = std::sin(polar) * std::sin(azimuth),
                             nz = std::cos(polar);
                glNormal3d(nx, ny, nz);
                glVertex3d(b.x + b.r * nx, b.y + b.r * ny, b.z + b.r * nz);
            }
        }
    glEnd();
}

// A cube minus n boxes that run right through it along x, y and z in turn,
// on a grid over its faces, like the holes of a Menger sponge.
CsgTree CubeMinusBoxes(int n, bool convex = false) {
    g_treeBoxes.assign(1, CSGBOX{-6, -6, -6, 6, 6, 6});
    const int perAxis = (n + 2) / 3;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(perAxis))));
    const float cell = 12.0f / side;
    for (int k = 0; k < n; ++k) {
        const int axis = k % 3, i = (k / 3) % side, j = (k / 3) / side;
        const float u0 = -6 + cell * (i + 0.2f), u1 = u0 + cell * 0.6f, v0 = -6 + cell * (j + 0.2f), v1 = v0 + cell * 0.6f;
        g_treeBoxes.push_back(axis == 0   ? CSGBOX{-7, u0, v0, 7, u1, v1}
                              : axis == 1 ? CSGBOX{u0, -7, v0, u1, 7, v1}
                                          : CSGBOX{u0, v0, -7, u1, v1, 7});
    }
    CsgTree t;
    std::vector<uint32_t> nodes;
    for (size_t k = 0; k < g_treeBoxes.size(); ++k) nodes.push_back(CsgAddLeaf(t, DrawTreeBox, k, g_treeBoxes[k], convex));
    t.root = CsgAddNode(t, CsgOp::Difference, nodes);
    return t;
}

// A union of n balls on a grid, each overlapping its neighbours.
CsgTree UnionOfBalls(int n) {
    g_balls.clear();
    const int side = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(n))));
    const float cell = 12.0f / side;
    for (int k = 0; k < n; ++k) {
        const int i = k % side, j = (k / side) % side, l = k / (side * side);
        g_balls.push_back({-6 + cell * (i + 0.5f), -6 + cell * (j + 0.5f), -6 + cell * (l + 0.5f), cell * 0.7f});
    }
    CsgTree t;
    std::vector<uint32_t> nodes;
    for (size_t k = 0; k < g_balls.size(); ++k) {
        const Ball& b = g_balls[k];
        nodes.push_back(CsgAddLeaf(t, DrawBall, k, {b.x - b.r, b.y - b.r, b.z - b.r, b.x + b.r, b.y + b.r, b.z + b.r}));
    }
    t.root = CsgAddNode(t, CsgOp::Union, nodes);
    return t;
}

void TreeView() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    OPENGL_INIT(100.0, 0.0, 0.0, 0.0, 0.0);
    TEXTUREOFF();
    glEnable(GL_COLOR_MATERIAL);
    glTranslatef(0, 0, -30);
    glRotatef(30, 1, 0, 0);
    glRotatef(40, 0, 1, 0);
}

void Print(const char* name, const Timing& t, const Timing& plain) {
    std::printf("  %-16s %8.2f ms (quartiles %6.2f .. %6.2f)  %5.2f x plain   CPU %7.2f ms  %5.2f x plain"
                "  %7.1f faults/frame\n",
                name, t.wall.median, t.wall.q1, t.wall.q3, t.wall.median / plain.wall.median, t.cpu.median,
                t.cpu.median / plain.cpu.median, t.faults);
}

}  // namespace

int main(int argc, char** argv) {
    std::string assets = ".";
    int rounds = 31, growthRounds = 9, width = 800, height = 600;
    std::string only;  // a path to loop on alone, for a profiler
    float onlyYrot = 0;
    bool systemAllocator = false;
    for (int i = 1; i < argc; i += 2) {
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--system-allocator")) systemAllocator = true, --i;
        else if (!std::strcmp(argv[i], "--cpu-stages")) g_cpuStages = true, --i;
        else if (hasValue && !std::strcmp(argv[i], "--assets")) assets = argv[i + 1];
        else if (hasValue && !std::strcmp(argv[i], "--frames")) rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (hasValue && !std::strcmp(argv[i], "--growth-frames")) growthRounds = std::max(1, std::atoi(argv[i + 1]));
        else if (hasValue && !std::strcmp(argv[i], "--only")) only = argv[i + 1];
        else if (hasValue && !std::strcmp(argv[i], "--yrot")) onlyYrot = static_cast<float>(std::atof(argv[i + 1]));
        else {
            std::fprintf(stderr,
                         "usage: csg_bench [--assets DIR] [--frames N] [--growth-frames N] [--system-allocator] [--cpu-stages]\n"
                         "       csg_bench [--assets DIR] [--frames N] [--yrot DEGREES] [--system-allocator]\n"
                         "                 --only plain|exact|fast|fast-bounds|robust|robust-bounds|tree|tree-convex|trees\n"
                         "--system-allocator leaves the allocator's settings as the C library has them\n"
                         "(by default freed memory is kept for reuse, as the demo does).\n");
            return 2;
        }
    }
    const char* const onlyKeys[] = {"plain",  "exact",         "fast", "fast-bounds",
                                    "robust", "robust-bounds", "tree", "tree-convex"};
    int which = -1;
    for (int i = 0; i < 8; ++i)
        if (only == onlyKeys[i]) which = i;
    const bool onlyTrees = only == "trees";  // the growing trees' table alone
    if (!only.empty() && which < 0 && !onlyTrees) {
        std::fprintf(stderr, "csg_bench: unknown path %s\n", only.c_str());
        return 2;
    }
    if (chdir(assets.c_str()) != 0) {
        std::fprintf(stderr, "csg_bench: cannot enter %s\n", assets.c_str());
        return 1;
    }
    if (!systemAllocator) platform::KeepFreedMemory();
    platform::UseBackend(platform::BackendKind::Headless, width, height);
    csgdemo::DEMOSTARTUP(width, height);
    BuildCastleTree();
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::printf("csg_bench: %dx%d, %s, %ld processors online, allocator: %s\n", width, height,
                renderer ? renderer : "?", sysconf(_SC_NPROCESSORS_ONLN),
                systemAllocator ? "the C library's settings" : "freed memory kept");

    std::printf("castle frame, %d frames each, interleaved:\n", rounds);
    const std::vector<std::function<void()>> frames = {
        [] { CsgCastleFrame(CsgPath::Exact, false); },  [] { CsgCastleFrame(CsgPath::Fast, false); },
        [] { CsgCastleFrame(CsgPath::Fast, true); },    [] { CsgCastleFrame(CsgPath::Robust, false); },
        [] { CsgCastleFrame(CsgPath::Robust, true); }, [] { CsgCastleFrame(CsgPath::Tree, true); },
        TreeCastleFrame};
    const char* const pathNames[] = {"exact",          "fast", "fast, bounds", "robust",
                                     "robust, bounds", "tree (lists)", "tree (convex)"};
    if (!only.empty() && !onlyTrees) {
        // One path's castle frames and nothing else, so a profiler sees only them.
        YROT = onlyYrot;
        const std::function<void()> frame = which == 0 ? PlainCastleFrame : frames[which - 1];
        const auto t = TimeInterleaved({frame}, rounds);
        std::printf("  %-16s %8.2f ms (quartiles %6.2f .. %6.2f)   CPU %7.2f ms  %7.1f faults/frame\n", only.c_str(),
                    t[0].wall.median, t[0].wall.q1, t[0].wall.q3, t[0].cpu.median, t[0].faults);
        csgdemo::DEMOSHUTDOWN();
        return 0;
    }
    for (float yrot : {0.0f, 60.0f}) {
        if (onlyTrees) break;
        XROT = 0;
        YROT = yrot;
        DEPTH = 0;
        std::vector<std::function<void()>> timed{PlainCastleFrame};
        timed.insert(timed.end(), frames.begin(), frames.end());
        const auto s = TimeInterleaved(timed, rounds);
        std::printf(" view turned %.0f degrees about y (median frame time, wall clock):\n", yrot);
        Print("plain (no CSG)", s[0], s[0]);
        for (int i = 0; i < 7; ++i) Print(pathNames[i], s[i + 1], s[0]);
        std::printf("  fast+bounds / fast: %.2f, / plain: %.2f; robust / fast: %.2f; robust+bounds / robust: %.2f"
                    " (wall)\n",
                    s[3].wall.median / s[2].wall.median, s[3].wall.median / s[0].wall.median,
                    s[4].wall.median / s[2].wall.median, s[5].wall.median / s[4].wall.median);
        PrintStageHeader();
        const auto stages = StageCosts(frames, std::max(3, rounds / 3));
        for (int i = 0; i < 7; ++i) PrintStages(pathNames[i], stages[i]);
    }

    std::printf("growth: a wall cut by N small boxes, %d frames each, interleaved:\n", growthRounds);
    const auto all = CutProcs(std::make_integer_sequence<int, 400>{});
    std::printf("  median wall ms, then per cut; cut px: mean pixels of a cut's screen rectangle (window %d)\n"
                "  %5s %9s %9s %9s %9s %9s %9s %9s\n",
                width * height, "N", "plain", "exact", "fast", "fast+box", "robust", "rob+box", "cut px");
    for (int n : {25, 100, 400}) {
        if (onlyTrees) break;
        g_cuts = n;
        const std::vector<ORVANEPROCEDURE> cuts(all.begin(), all.begin() + n);
        const std::vector<CSGSOLID> boxes = BoundedCuts(cuts);
        std::vector<std::function<void()>> timed;
        for (int mode : {0, 1, 2, 4, 3, 5}) timed.push_back([&, mode] { GrowthFrame(mode, cuts, boxes); });
        const auto s = TimeInterleaved(timed, growthRounds);
        std::printf("  %5d", n);
        for (const Timing& t : s) std::printf(" %9.2f", t.wall.median);
        std::printf(" %9.0f\n  %5s %9s", MeanCutArea(boxes), "", "");
        for (size_t i = 1; i < s.size(); ++i) std::printf(" %9.3f", s[i].wall.median / n);
        std::printf("\n  %5s", "flt/f");
        for (const Timing& t : s) std::printf(" %9.1f", t.faults);
        std::printf("\n");
        if (n != 400) continue;
        std::printf("  by stage at N = %d:\n", n);
        PrintStageHeader();
        const char* const modeNames[] = {"exact", "fast", "fast, bounds", "robust", "robust, bounds"};
        const int modes[] = {1, 2, 4, 3, 5};
        std::vector<std::function<void()>> staged;
        for (int m : modes) staged.push_back([&, m] { GrowthFrame(m, cuts, boxes); });
        const auto stages = StageCosts(staged, 3);
        for (int i = 0; i < 5; ++i) PrintStages(modeNames[i], stages[i]);
    }
    std::printf("trees through the tree path's fragment lists (the last three with leaves promised convex,"
                " which sends them to the robust path), %d frames each:\n"
                "  %-22s %6s %9s %9s %10s %8s %8s %9s %9s %9s\n"
                "  (MB: the frame's fragment lists; store: counting and storing them)\n",
                growthRounds, "tree", "leaves", "ms", "ms/leaf", "fragments", "MB", "flt/f", "store ms", "resolve",
                "colour");
    for (int scene = 0; scene < 3; ++scene)
        for (int n : {10, 100, 1000}) {
            const CsgTree tree = scene == 0 ? CubeMinusBoxes(n) : scene == 1 ? UnionOfBalls(n) : CubeMinusBoxes(n, true);
            const std::function<void()> frame = [&] {
                TreeView();
                COMPILECSGTREE(tree);
            };
            const auto t = TimeInterleaved({frame}, growthRounds);
            const CsgTreeStats st = LastCsgTreeStats();
            char name[64];
            if (scene == 2) {
                // Leaves promised convex: the tree goes to the robust path, with boxes.
                std::snprintf(name, sizeof name, "cube minus %d, convex", n);
                std::printf("  %-22s %6zu %9.2f %9.4f %10s %8s %8.1f  (%s)\n", name, tree.leaves.size(), t[0].wall.median,
                            t[0].wall.median / tree.leaves.size(), "-", "-", t[0].faults,
                            st.robust ? "robust path" : "fragment lists");
                continue;
            }
            const auto stages = StageCosts({frame}, 3);
            std::snprintf(name, sizeof name, scene == 0 ? "cube minus %d boxes" : "union of %d balls", n);
            std::printf("  %-22s %6zu %9.2f %9.4f %10zu %8.1f %8.1f %9.2f %9.2f %9.2f\n", name, tree.leaves.size(),
                        t[0].wall.median, t[0].wall.median / tree.leaves.size(), st.fragments,
                        st.fragments * 8 / 1048576.0, t[0].faults, stages[0][2], stages[0][8], stages[0][5]);
        }

    UsePath(CsgPath::Fast);
    csgdemo::ABILITACONFINI = true;
    csgdemo::DEMOSHUTDOWN();
    return 0;
}
