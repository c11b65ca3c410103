// The tree path's pieces, shared by its files: the program a tree compiles
// to (csg_tree_program.cpp), the GL passes that resolve a band of rows and
// colour the result (csg_tree_passes.cpp), the frame's loop over bands that
// grows the room as a frame needs (csg_tree_room.cpp), and the public calls
// (csg_tree.cpp). Private to the library.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "orvane/csg/csg_bounds.h"
#include "orvane/csg/csg_tree.h"
#include "orvane/platform/platform.h"

namespace orvane::csgtree {

inline void Say(std::string* why, const std::string& what) {
    if (why) *why = what;
}

// ---- the tree's program (csg_tree_program.cpp) ----------------------------

// Instructions of the postfix program the resolve pass runs: the operation in
// the top two bits, a leaf index or a child count below.
inline constexpr uint32_t kOpShift = 30;
inline constexpr uint32_t kPushLeaf = 0, kAny = 1, kAll = 2, kFirstButNone = 3;
inline constexpr uint32_t kArgMask = (1u << kOpShift) - 1;

struct Program {
    std::vector<uint32_t> code;
    int stack = 0;  // the deepest the evaluation stack gets
    // After Group: the code pushes counters, not leaves. A counter sums the
    // windings of its leaves and is inside from `threshold` on: leaves used
    // once under one union (or as the subtrahends of one difference) share a
    // counter with threshold 1, since windings of closed surfaces are never
    // negative; convex leaves under one intersection share one with
    // threshold = their number, since each winding is 0 or 1. Every other
    // leaf has a counter of its own.
    std::vector<uint32_t> counterOf;  // per leaf
    std::vector<uint32_t> threshold;  // per counter
    uint32_t counters = 0;
};

// Postfix code for the tree, children before their parent; BadTree (and why)
// for a tree that is not one.
CsgTreeStatus Compile(const CsgTree& t, Program& out, std::string* why);

// Rewrites a compiled program (pushes of leaves) into one over counters
// (see Program), so that a pixel keeps a winding per counter, not per leaf.
void Group(const CsgTree& t, Program& p);

// The postfix program as a GLSL expression over L(leaf), with operations over
// many leaf children testing them through a mask of `words` words (appended
// to `masks`).
std::string Expression(const std::vector<uint32_t>& code, int words, std::vector<uint32_t>& masks);

// ---- module state: programs and buffers, kept per context -----------------

struct Band {
    int y0, y1;  // rows of the viewport
};

struct ResolveProgram {
    GLuint program = 0;
    int cap = 0, group = 0, window = 0, stack = 0, words = 0;
    bool direct = false;
    std::vector<uint32_t> code;  // the tree written into the shader (empty: none)
};

struct TreeGl {
    platform::HGLRC context = 0;
    GLuint count = 0, scanRows = 0, scanBand = 0, fill = 0, fillStencil = 0, stencilBit = 0, stencilExport = 0;
    GLuint stencilCount = 0;
    bool triedStencilExport = false, triedFillStencil = false;
    GLuint shown = 0;  // a bit for each leaf shown somewhere in the frame
    size_t shownSize = 0;
    std::vector<uint32_t> shownWords;
    GLuint resolve = 0;  // the one in use
    ResolveProgram resolves[2];  // for short lists, and for long ones
    GLuint countsTex = 0, winnerTex = 0;
    int texW = 0, texH = 0;
    GLuint rows = 0, frags = 0, code = 0, flags = 0, stencilBytes = 0, stencilBytesView = 0;
    size_t stencilBytesSize = 0;
    bool stencilCounts = false;  // the context's stencil has 8 bits: pixels are counted with it
    size_t rowsSize = 0, fragsSize = 0, codeSize = 0;
    GLuint rowsView = 0, fragsView = 0, codeView = 0;  // buffer textures
    std::vector<uint32_t> scratch;
    std::vector<Band> bands;
    std::vector<csgbounds::PixelRect> leafRects, rectStack;  // SupportRect's scratch
    Program program;
    bool anyNear = false;  // whether any leaf's box reaches the near plane this frame
    int nextCap = 0;  // distinct counters per pixel the resolve pass is made for (0: the room's)
    int nextGroup = 0;  // coplanar crossings of the surface shown it has room for (0: kFirstGroup)
    int nextWindow = 1;  // the narrowest window the resolve pass takes (wider after too many steps)
    uint64_t stepBudget = 0;  // loop steps a pixel of the resolve pass may take (StepBudget)
};

extern TreeGl g_tree;
extern CsgTreeRoom g_room;
extern CsgTreeStats g_stats;

// The largest room a pixel may need before the frame is refused.
inline constexpr int kMostDistinctLeaves = 4096;
// Coplanar crossings where the surface shows: room for this many at first,
// doubled up to the most when a frame needs more.
inline constexpr int kFirstGroup = 16, kMostGroup = 1024;
// Crossings settled per walk of a pixel's list.
inline constexpr int kWindow = 8;
// The widest window, taken where a pixel's list is so long and its surface
// so deep that the walks would pass the step budget: a walk per 32 crossings.
inline constexpr int kMostWindow = 32;
// Mean crossings per pixel of the band's rectangle above which the window is used.
inline constexpr double kLongLists = 4.0;
// Window depths closer than this, plus a sixteenth of the steeper face's
// depth change per pixel, count as one group (coplanar faces drawn from
// different vertices, turned, differ in their last bits): four steps of a
// float window depth near the far plane, where its steps are coarsest. Any
// more and faces at a shallow angle, seen where the depth changes little per
// unit (far from the eye, or with the near plane close to it), are taken for
// coplanar in a band along their crease, which then shows the nearer face.
inline constexpr float kCoplanarDepth = 0x1p-22f;
// Each pixel keeps a bit per leaf of the tree, and a fragment 15 bits for its leaf.
inline constexpr size_t kMostLeaves = 8192;

// ---- the passes (csg_tree_passes.cpp) -------------------------------------

// Builds the programs every frame needs; false (and why) where the context
// cannot.
bool MakePrograms(TreeGl& t, std::string* why);

// A buffer of at least `bytes`, with a buffer texture of `format` over it.
void Reserve(GLuint& buffer, GLuint& view, size_t& size, size_t bytes, GLenum format);
// A w x h single-channel unsigned image, made anew.
void Image2D(GLuint& tex, int w, int h);
// A buffer texture bound to a texture unit.
void BindView(GLuint unit, GLuint view);

enum class BandResult { Done, TooMany, Overflow, NoShader };
// The resolve pass's overflow flags.
inline constexpr GLuint kTooManyCounters = 1, kTooManyCoplanar = 2, kTooManySteps = 4;

// Counts, scans, fills and resolves one band of rows. The clip plane, depth
// clamp and the rest of the drawing state are set by the caller.
BandResult ResolveBand(TreeGl& t, const CsgTree& tree, const GLint vp[4], const csgbounds::PixelRect& area, Band band,
                       size_t& bandFragments, GLuint& overflow, int cap, int group, int& windowUsed,
                       std::string* why);

// Colours each pixel with the leaf and facing the resolve pass found there.
void Colour(TreeGl& t, const CsgTree& tree, const GLint vp[4], const csgbounds::PixelRect& area);

// ---- the frame (csg_tree_room.cpp) ----------------------------------------

// Draws a tree compiled into g_tree.program; `whole` when it is the whole
// call (stage hook 0 and 7).
CsgTreeStatus Resolve(const CsgTree& tree, std::string* why, bool whole);

}  // namespace orvane::csgtree
