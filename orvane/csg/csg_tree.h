// CSG trees: unions, intersections and differences nested to any depth, of
// leaves that may be concave, hold several shells or overlap themselves,
// drawn by the tree path (fragment lists resolved per pixel).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "orvane/csg/csg_stencil.h"

namespace orvane {

// A leaf's procedure, called with the leaf's own argument (an index, or a
// pointer cast to uintptr_t), so that any number of leaves can share one
// procedure.
using CsgLeafProc = void (*)(uintptr_t arg);

// A leaf: a procedure that draws a closed surface, and a box holding all it
// draws (as CSGBOX: axis-aligned in the coordinates in force at the call).
// Rules for what a leaf draws:
//  - any number of closed shells (every edge shared by two faces of the
//    leaf), concave or not, with holes or not;
//  - every face counter-clockwise seen from outside, as the library's
//    primitives draw them;
//  - its pieces may overlap: inside-ness is by winding (crossings counted with
//    their direction), so overlapping pieces make one solid;
//  - it sets the colour, texture and material it is drawn with, as every
//    procedure given to COMPILECSG does, and leaves the GL program alone.
// A leaf is drawn several times per frame; it must draw the same each time.
// A leaf whose box lies wholly beyond the near plane is taken to be outside
// there, whatever its crossings along a ray sum to; so a surface that is not
// closed (a cone without its base, as the castle's roof) is still drawn as
// seen from outside, with a box. Without a box, or near the eye, a leaf's
// inside-ness at the near plane comes from its crossings beyond it, which is
// right for closed leaves only.
// `convex`: the caller's promise that the leaf is one closed convex shell.
// A tree of such leaves in the form (A1 u ... u An) - (B1 u ... u Bm) (or a
// union of leaves alone; the unions may nest), with at most 1024 leaves and
// n * m at most 1024, is drawn by the robust path with boxes (csg_stencil.h),
// which is faster there and exact too.
struct CsgLeaf {
    CsgLeafProc draw = nullptr;
    uintptr_t arg = 0;
    CSGBOX box{};
    bool convex = false;
};

enum class CsgOp : uint8_t {
    Leaf,          // `first` is the leaf's index in CsgTree::leaves
    Union,         // all children
    Intersection,  // all children
    Difference,    // the first child minus all the others
};

// A node: a leaf, or an operation over `count` children, which are the node
// indices children[first] .. children[first + count - 1].
struct CsgNode {
    CsgOp op = CsgOp::Leaf;
    uint32_t first = 0;
    uint32_t count = 0;
};

// Nodes in one vector, children as index ranges. A leaf may be used by
// several nodes, and a node by several parents (a DAG), as long as no node
// is its own descendant. `root` is the node drawn.
struct CsgTree {
    std::vector<CsgLeaf> leaves;
    std::vector<CsgNode> nodes;
    std::vector<uint32_t> children;
    uint32_t root = 0;
};

// Building helpers: each returns the new node's index.
uint32_t CsgAddLeaf(CsgTree& tree, CsgLeafProc draw, uintptr_t arg, const CSGBOX& box, bool convex = false);
// A node over existing nodes (one for each leaf use; a leaf's node may be reused).
uint32_t CsgAddNode(CsgTree& tree, CsgOp op, std::span<const uint32_t> children);

// What COMPILECSGTREE did.
enum class CsgTreeStatus : uint8_t {
    Drawn,
    BadTree,      // an index out of range, a cycle, an operation without children, a leaf without procedure
    Unsupported,  // the context lacks what the tree path needs (GL 4.3: shader storage, atomics, compute)
    TooComplex,   // a pixel needs more than the path's largest room (see the message)
};

// Draws the regularised solid the tree describes, in the current matrices
// and viewport, with each leaf's own colour, texture and lighting: at each
// pixel the nearest point of the solid's surface, shown as the leaf drawing
// that surface there shows it (a cut's inner wall in the cutting leaf's
// colour, lit from inside through two-sided lighting). Depth is written.
// Coplanar faces are settled as the regularised operations say: a flush cut
// removes the face, a solid touching from outside leaves it, faces shared
// inside a union vanish, an intersection keeps only faces that bound both.
// Right with the eye or the near plane inside any leaf, and with leaves
// beyond the far plane; where the eye is inside the result, what shows is
// the first surface where the ray enters it again (no cap at the near plane).
// On anything but Drawn nothing is coloured (depth may have been written
// where part of the window was resolved) and `why` (when given) says why.
CsgTreeStatus COMPILECSGTREE(const CsgTree& tree, std::string* why = nullptr);

// The room the tree path starts with: the distinct leaves a pixel may meet
// (a frame that needs more is resolved again with twice the room, up to 4096)
// and the most bytes of fragments resolved at once (a frame with more is
// resolved in bands of rows, halved until each fits). Kept from frame to
// frame; for tests and tuning, the defaults suit most frames.
// Trees of up to `inlineSteps` steps (leaves and operations, shared nodes
// counted at each use) are written into the resolve shader as an expression,
// made again for each new tree shape; larger ones are run from a program.
struct CsgTreeRoom {
    int distinctLeaves = 16;
    size_t fragmentBytes = size_t{128} << 20;  // what one shader storage binding holds on llvmpipe
    size_t inlineSteps = 4096;
    // Where the driver lets shaders write the stencil reference, the colour
    // pass does so; false writes it a bit at a time, as without.
    bool stencilExport = true;
    // Where shaders can read the stencil, the fill takes each fragment's slot
    // from the pixel's count left there; false counts with image atomics.
    bool stencilFetch = true;
};
void SetCsgTreeRoom(const CsgTreeRoom& room);

// What the last COMPILECSGTREE (or tree-path COMPILECSG) did, for tests and benchmarks.
struct CsgTreeStats {
    size_t fragments = 0;      // stored and resolved, all bands
    size_t storageBytes = 0;   // the fragment buffer's size
    int bands = 0;             // bands of rows resolved
    int distinctLeaves = 0;    // the room the resolve pass had at the end
    int resolves = 0;          // band resolves, the ones done again with more room included
    bool robust = false;       // drawn by the robust path (a convex A - B tree)
    bool stencilFill = false;  // some band's lists were filled by the stencil, not atomics
};
CsgTreeStats LastCsgTreeStats();

// Checks a tree as COMPILECSGTREE does, without drawing.
CsgTreeStatus CheckCsgTree(const CsgTree& tree, std::string* why = nullptr);

}  // namespace orvane
