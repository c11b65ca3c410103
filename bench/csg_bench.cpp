// csg_bench: times the demo's castle frame headless through the stencil CSG
// renderer's exact and fast paths, and the fast path with the castle's boxes,
// against a plain depth-tested frame of the same solids, and the growth of
// the cost with the number of cut-away solids.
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
};

Sample TimeOne(const std::function<void()>& frame) {
    glFinish();
    const double c0 = CpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    frame();
    glFinish();
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return {wall, CpuMs() - c0};
}

struct Timing {
    Stats wall, cpu;
};

// Times the frames interleaved, one of each per round, after a warm-up round.
std::vector<Timing> TimeInterleaved(const std::vector<std::function<void()>>& frames, int rounds) {
    std::vector<std::vector<double>> wall(frames.size()), cpu(frames.size());
    for (const auto& f : frames) TimeOne(f);
    for (int r = 0; r < rounds; ++r)
        for (size_t i = 0; i < frames.size(); ++i) {
            const Sample t = TimeOne(frames[i]);
            wall[i].push_back(t.wall);
            cpu[i].push_back(t.cpu);
        }
    std::vector<Timing> out;
    for (size_t i = 0; i < frames.size(); ++i) out.push_back({Summarise(wall[i]), Summarise(cpu[i])});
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

// The demo frame with every solid drawn once, depth-tested, instead of the CSG call.
void PlainCastleFrame() {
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
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    for (auto p : kA) p();
    for (auto p : kB) p();
    for (auto p : kC) p();
    glDisable(GL_CULL_FACE);
}

void CsgCastleFrame(bool fast) {
    ENABLEFASTCSG = fast;
    csgdemo::ABILITACONFINI = false;
    glClear(GL_COLOR_BUFFER_BIT);
    csgdemo::OPENGL_DRAW();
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

void GrowthFrame(int mode, const std::vector<ORVANEPROCEDURE>& cuts) {
    GrowthView();
    const ORVANEPROCEDURE A[] = {Wall};
    const ORVANEPROCEDURE C[] = {Ground};
    if (mode == 0) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        Wall();
        for (auto p : cuts) p();
        Ground();
        glDisable(GL_CULL_FACE);
        return;
    }
    ENABLEFASTCSG = mode == 2;
    COMPILECSG(A, cuts, C);
}

// ---- the bounds-aware path ----------------------------------------------

void BoundedCastleFrame() {
    ENABLEFASTCSG = true;
    csgdemo::ABILITACONFINI = true;
    glClear(GL_COLOR_BUFFER_BIT);
    csgdemo::OPENGL_DRAW();
}

std::vector<CSGSOLID> BoundedCuts(const std::vector<ORVANEPROCEDURE>& cuts) {
    std::vector<CSGSOLID> out;
    for (size_t k = 0; k < cuts.size(); ++k) out.push_back({cuts[k], CutBox(static_cast<int>(k))});
    return out;
}

void BoundedGrowthFrame(const std::vector<CSGSOLID>& cuts) {
    GrowthView();
    ENABLEFASTCSG = true;
    const CSGSOLID A[] = {{Wall, {-10, -7.5f, -1, 10, 7.5f, 1}}};
    const CSGSOLID C[] = {{Ground, {-30, -9, -30, 30, -8, 30}}};
    COMPILECSG(std::span<const CSGSOLID>(A), std::span<const CSGSOLID>(cuts), std::span<const CSGSOLID>(C));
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

void PrintBoundedCastle(const Timing& bounded, const Timing& plain, const Timing& fast) {
    std::printf("  %-16s %8.2f ms (quartiles %6.2f .. %6.2f)  %5.2f x plain   CPU %7.2f ms  %5.2f x plain"
                "   %4.2f x fast\n",
                "CSG fast+bounds", bounded.wall.median, bounded.wall.q1, bounded.wall.q3,
                bounded.wall.median / plain.wall.median, bounded.cpu.median, bounded.cpu.median / plain.cpu.median,
                bounded.wall.median / fast.wall.median);
}

void Print(const char* name, const Timing& t, const Timing& plain) {
    std::printf("  %-16s %8.2f ms (quartiles %6.2f .. %6.2f)  %5.2f x plain   CPU %7.2f ms  %5.2f x plain\n", name,
                t.wall.median, t.wall.q1, t.wall.q3, t.wall.median / plain.wall.median, t.cpu.median,
                t.cpu.median / plain.cpu.median);
}

}  // namespace

int main(int argc, char** argv) {
    std::string assets = ".";
    int rounds = 31, growthRounds = 9, width = 800, height = 600;
    for (int i = 1; i < argc; i += 2) {
        const bool hasValue = i + 1 < argc;
        if (hasValue && !std::strcmp(argv[i], "--assets")) assets = argv[i + 1];
        else if (hasValue && !std::strcmp(argv[i], "--frames")) rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (hasValue && !std::strcmp(argv[i], "--growth-frames")) growthRounds = std::max(1, std::atoi(argv[i + 1]));
        else {
            std::fprintf(stderr, "usage: csg_bench [--assets DIR] [--frames N] [--growth-frames N]\n");
            return 2;
        }
    }
    if (chdir(assets.c_str()) != 0) {
        std::fprintf(stderr, "csg_bench: cannot enter %s\n", assets.c_str());
        return 1;
    }
    platform::UseBackend(platform::BackendKind::Headless, width, height);
    csgdemo::DEMOSTARTUP(width, height);
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::printf("csg_bench: %dx%d, %s, %ld processors online\n", width, height, renderer ? renderer : "?",
                sysconf(_SC_NPROCESSORS_ONLN));

    std::printf("castle frame, %d frames each, interleaved:\n", rounds);
    for (float yrot : {0.0f, 60.0f}) {
        XROT = 0;
        YROT = yrot;
        DEPTH = 0;
        const auto s = TimeInterleaved({PlainCastleFrame, [] { CsgCastleFrame(false); }, [] { CsgCastleFrame(true); },
                                        BoundedCastleFrame},
                                       rounds);
        std::printf(" view turned %.0f degrees about y (median frame time, wall clock):\n", yrot);
        Print("plain (no CSG)", s[0], s[0]);
        Print("CSG exact path", s[1], s[0]);
        Print("CSG fast path", s[2], s[0]);
        PrintBoundedCastle(s[3], s[0], s[2]);
    }

    std::printf("growth: a wall cut by N small boxes, %d frames each, interleaved:\n", growthRounds);
    const auto all = CutProcs(std::make_integer_sequence<int, 400>{});
    std::printf("  %5s %10s %10s %10s %10s %12s %12s %12s %10s\n", "N", "plain", "exact", "fast", "bounds",
                "exact/N", "fast/N", "bounds/N", "cut px");
    for (int n : {25, 100, 400}) {
        g_cuts = n;
        const std::vector<ORVANEPROCEDURE> cuts(all.begin(), all.begin() + n);
        const std::vector<CSGSOLID> bounded = BoundedCuts(cuts);
        const auto s = TimeInterleaved({[&] { GrowthFrame(0, cuts); }, [&] { GrowthFrame(1, cuts); },
                                        [&] { GrowthFrame(2, cuts); }, [&] { BoundedGrowthFrame(bounded); }},
                                       growthRounds);
        std::printf("  %5d %10.2f %10.2f %10.2f %10.2f %12.3f %12.3f %12.3f %10.0f\n", n, s[0].wall.median,
                    s[1].wall.median, s[2].wall.median, s[3].wall.median, s[1].wall.median / n,
                    s[2].wall.median / n, s[3].wall.median / n, MeanCutArea(bounded));
    }
    std::printf("  (median wall ms; per cut; cut px: mean pixels of a cut's screen rectangle, window %d)\n",
                width * height);
    ENABLEFASTCSG = true;
    csgdemo::DEMOSHUTDOWN();
    return 0;
}
