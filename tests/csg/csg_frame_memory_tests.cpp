// The castle frame, headless, once warmed up: the library allocates nothing
// per frame on any path, and with freed memory kept (as the programs keep
// it) the process takes next to no new pages per frame, driver included.
// Also: the occlusion queries kept from frame to frame still answer in a
// context made after the one they were made in.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "demo/castle.h"
#include "demo/frame.h"
#include "gl_context.h"
#include "orvane/Orvane.h"
#include "orvane/csg/csg_gl.h"

// Every C++ allocation of the process, counted. The driver (C) allocates
// with malloc and is not counted here; its share shows in the page faults.
// AddressSanitizer brings its own operators, which must pair with each other.
namespace {
std::atomic<uint64_t> g_news{0};
}

#if !defined(__SANITIZE_ADDRESS__)
void* operator new(size_t n) {
    g_news.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
#endif

using namespace orvane;

namespace {

// Page faults per frame allowed once warmed up, over a round of every path
// and view drawn in turn (as csg_bench draws them). The driver's heap still
// settles now and then, more so when other processes hold the cores: its
// rasterizer threads then lag and it takes more working memory (seen: bursts
// of 16 to 464 faults in a single round, the rest quiet). So the median
// round is held to the limit; a frame that takes new pages every time (64 KB
// kept per frame: 16 faults a frame) fails it in every round.
constexpr double kFaultsPerFrame = 2.0;

struct PathCase {
    const char* name;
    bool fast, robust, boxes, tree = false;
};
constexpr PathCase kPaths[] = {
    {"exact", false, false, false},  {"fast", true, false, false},   {"fast with boxes", true, false, true},
    {"robust", true, true, false},   {"robust with boxes", true, true, true}, {"tree", true, false, true, true},
};

// The demo's start-up in the current context, without its window.
void StartCastle() {
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(CSGDEMO_ASSET_DIR), 0) << CSGDEMO_ASSET_DIR;
    OPENGL_INIT(100.0, 0.0, 0.0, 0.0, 0.0);
    SETGLREFRACTIVE();
    SETGLLIGHT(GL_LIGHT0, 0.0f, 0.0f, 0.0f, 0.1f);
    csgdemo::OPENGL_CREATELIST();
    ASSERT_EQ(chdir(old), 0);
}

void Use(const PathCase& p, float yrot) {
    XROT = 0;
    YROT = yrot;
    DEPTH = 0;
    csgdemo::RESETDEMOSTATE();
    ENABLEFASTCSG = p.fast;
    ENABLEROBUSTCSG = p.robust;
    ENABLETREECSG = p.tree;
    csgdemo::ABILITACONFINI = p.boxes;
}

void Frame() {
    glClear(GL_COLOR_BUFFER_BIT);
    csgdemo::OPENGL_DRAW();
    glFinish();
}

class FrameMemory : public ::testing::Test {
protected:
    void SetUp() override { StartCastle(); }
    void TearDown() override {
        ENABLEFASTCSG = true;
        ENABLEROBUSTCSG = false;
        ENABLETREECSG = false;
        csgdemo::RESETDEMOSTATE();
    }

    test::HeadlessGL gl{800, 600};
};

TEST_F(FrameMemory, NoPathAllocatesOnceWarmedUp) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the allocations are counted by replacing operator new, which AddressSanitizer does itself";
#endif
    for (const PathCase& p : kPaths)
        for (float yrot : {0.0f, 60.0f}) {
            Use(p, yrot);
            for (int i = 0; i < 3; ++i) Frame();
            const uint64_t before = g_news.load();
            for (int i = 0; i < 5; ++i) Frame();
            EXPECT_EQ(g_news.load() - before, 0u) << p.name << ", turned " << yrot << " degrees";
        }
}

TEST_F(FrameMemory, CastleFrameTakesNextToNoNewPagesWithFreedMemoryKept) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine and takes new pages by design";
#endif
    platform::KeepFreedMemory();
    // Rounds of every path and view in turn, four frames each: the first
    // rounds warm up (shaders compiled, the heap grown to what a frame needs).
    constexpr int kWarmRounds = 8, kRounds = 6, kFramesEach = 4;
    std::vector<double> perFrame;  // of each round once warmed up
    for (int round = 0; round < kWarmRounds + kRounds; ++round) {
        std::string line;
        uint64_t faults = 0;
        int frames = 0;
        for (const PathCase& p : kPaths)
            for (float yrot : {0.0f, 60.0f}) {
                Use(p, yrot);
                const uint64_t before = platform::PageFaults();
                for (int i = 0; i < kFramesEach; ++i) Frame();
                const uint64_t took = platform::PageFaults() - before;
                line += ' ';
                line += std::to_string(took);
                faults += took, frames += kFramesEach;
            }
        std::printf("  round %2d, page faults per path and view:%s\n", round, line.c_str());
        if (round >= kWarmRounds) perFrame.push_back(static_cast<double>(faults) / frames);
    }
    std::sort(perFrame.begin(), perFrame.end());
    const double median = (perFrame[kRounds / 2 - 1] + perFrame[kRounds / 2]) / 2;
    EXPECT_LE(median, kFaultsPerFrame) << "page faults per frame in the median round of " << kRounds
                                       << " once warmed up (the quietest " << perFrame.front() << ", the busiest "
                                       << perFrame.back() << ")";
}

// The bounds-aware path at 60 degrees does steps again where its queries
// say the depth moved, and the robust path goes round its cuts by them:
// both must find their kept query names made anew in a second context.
TEST(KeptQueries, AnswerInAContextMadeAfterTheFirst) {
    for (int context = 0; context < 2; ++context) {
        test::HeadlessGL gl(400, 300);
        StartCastle();
        for (const PathCase& p : {kPaths[2], kPaths[4]}) {
            Use(kPaths[0], 60);
            Frame();
            const std::vector<uint8_t> exactColour = gl.ReadRGBA();
            Use(p, 60);
            Frame();
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << p.name << " in context " << context;
            if (p.robust) continue;  // the robust picture differs where cuts are flush
            const std::vector<uint8_t> colour = gl.ReadRGBA();
            size_t differ = 0;
            for (size_t i = 0; i < colour.size(); ++i) differ += colour[i] != exactColour[i];
            EXPECT_EQ(differ, 0u) << p.name << " in context " << context;
        }
        ENABLEFASTCSG = true;
        ENABLEROBUSTCSG = false;
        ENABLETREECSG = false;
        csgdemo::RESETDEMOSTATE();
    }
}

// The kept names belong to the context they were made in: a later context
// gets names of its own, never one its owner already uses.
TEST(KeptQueries, AreMadeAnewInALaterContext) {
    const csggl::Gl3Calls& gl3 = csggl::Gl3();
    ASSERT_TRUE(gl3.queries);
    {
        test::HeadlessGL first(64, 64);
        csggl::BeginQueryUse();
        EXPECT_TRUE(gl3.IsQuery(csggl::Query(0)));
    }
    test::HeadlessGL second(64, 64);
    GLuint own = 0;
    gl3.GenQueries(1, &own);
    gl3.BeginQuery(GL_SAMPLES_PASSED, own);
    gl3.EndQuery(GL_SAMPLES_PASSED);
    csggl::BeginQueryUse();
    for (size_t i = 0; i < 3; ++i) {
        const GLuint kept = csggl::Query(i);
        EXPECT_NE(kept, own) << i;
        EXPECT_TRUE(gl3.IsQuery(kept)) << i;
    }
}

}  // namespace
