// The tree path: CSG trees of any leaves resolved per pixel from fragment
// lists.
//
// 1. Count: every leaf is drawn (culling, depth test and all writes off) with
//    a fragment shader that counts its fragments per pixel (image atomics).
// 2. Scan: two compute passes turn the counts into each pixel's first slot in
//    one fragment buffer sized to the frame's own total.
// 3. Fill: every leaf is drawn again; each fragment stores its window depth
//    and its leaf and facing in its pixel's slots, from the last one down
//    (counted by the stencil where shaders can read it, else by atomics).
// 4. Resolve: a full-screen pass walks each pixel's fragments in depth order,
//    in groups of equal depth (coplanar faces), keeping each leaf's winding
//    (front faces enter, back faces leave; a leaf's winding at the near plane
//    is minus the sum of all its crossings, which are all drawn: depth
//    clamping keeps those beyond the far plane and a clip plane stands in for
//    the near one), and evaluates the tree before and after each group; the
//    first group where the result is entered holds the surface. It writes that
//    fragment's depth, and its leaf and facing to an image.
// 5. Colour: the leaf and facing go to the stencil (a bit at a time), and each
//    leaf is drawn with its own colour, texture and lighting where the stencil
//    names it and the depth is the resolved one.
// Capacities (distinct leaves per pixel, the evaluation stack, the fragment
// buffer) grow when a frame needs more: the shader is made again, the frame
// is drawn again, or the window is resolved in bands.
#include "orvane/csg/csg_tree.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "orvane/csg/csg_bounds.h"
#include "orvane/csg/csg_gl.h"
#include "orvane/geometry/view.h"
#include "orvane/platform/platform.h"

namespace orvane {

uint32_t CsgAddLeaf(CsgTree& tree, CsgLeafProc draw, uintptr_t arg, const CSGBOX& box, bool convex) {
    tree.leaves.push_back({draw, arg, box, convex});
    tree.nodes.push_back({CsgOp::Leaf, static_cast<uint32_t>(tree.leaves.size() - 1), 0});
    return static_cast<uint32_t>(tree.nodes.size() - 1);
}

uint32_t CsgAddNode(CsgTree& tree, CsgOp op, std::span<const uint32_t> children) {
    const uint32_t first = static_cast<uint32_t>(tree.children.size());
    tree.children.insert(tree.children.end(), children.begin(), children.end());
    tree.nodes.push_back({op, first, static_cast<uint32_t>(children.size())});
    return static_cast<uint32_t>(tree.nodes.size() - 1);
}

namespace {

using csggl::Gl43;
using csggl::Gl43Calls;

void Say(std::string* why, const std::string& what) {
    if (why) *why = what;
}

// Instructions of the postfix program the resolve pass runs: the operation in
// the top two bits, a leaf index or a child count below.
constexpr uint32_t kOpShift = 30;
constexpr uint32_t kPushLeaf = 0, kAny = 1, kAll = 2, kFirstButNone = 3;
constexpr uint32_t kArgMask = (1u << kOpShift) - 1;
// Expanding a DAG into a program can grow without bound; this many
// instructions is far beyond any real model.
constexpr size_t kMostInstructions = size_t{1} << 22;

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

// The walk's scratch, kept to spare the allocations every frame.
struct WalkStep {
    uint32_t node, next;
};
struct Walk {
    std::vector<WalkStep> path;
    std::vector<char> onPath;
};
Walk g_walk;

// Postfix code for the tree, children before their parent. Iterative, so a
// deep tree cannot overflow the call stack; a node met again on its own path
// is a cycle.
CsgTreeStatus Compile(const CsgTree& t, Program& out, std::string* why) {
    out.code.clear();
    out.stack = 0;
    const size_t n = t.nodes.size();
    if (t.root >= n) {
        Say(why, "the root " + std::to_string(t.root) + " is not a node (there are " + std::to_string(n) + ")");
        return CsgTreeStatus::BadTree;
    }
    for (size_t i = 0; i < n; ++i) {
        const CsgNode& node = t.nodes[i];
        if (node.op == CsgOp::Leaf) {
            if (node.first >= t.leaves.size() || !t.leaves[node.first].draw) {
                Say(why, "node " + std::to_string(i) + " names leaf " + std::to_string(node.first) +
                             ", which is missing or has no procedure");
                return CsgTreeStatus::BadTree;
            }
            if (node.first > kArgMask) {
                Say(why, "too many leaves");
                return CsgTreeStatus::BadTree;
            }
        } else if (node.count == 0 || size_t{node.first} + node.count > t.children.size() || node.count > kArgMask) {
            Say(why, "node " + std::to_string(i) + " has no children or children out of range");
            return CsgTreeStatus::BadTree;
        }
    }
    std::vector<WalkStep>& path = g_walk.path;
    std::vector<char>& onPath = g_walk.onPath;
    path.assign(1, WalkStep{t.root, 0});
    onPath.assign(n, 0);
    onPath[t.root] = 1;
    int depth = 0;
    while (!path.empty()) {
        WalkStep& f = path.back();
        const CsgNode& node = t.nodes[f.node];
        if (node.op != CsgOp::Leaf && f.next < node.count) {
            const uint32_t child = t.children[node.first + f.next++];
            if (child >= n) {
                Say(why, "node " + std::to_string(f.node) + " has child " + std::to_string(child) + ", not a node");
                return CsgTreeStatus::BadTree;
            }
            if (onPath[child]) {
                Say(why, "node " + std::to_string(child) + " is its own descendant");
                return CsgTreeStatus::BadTree;
            }
            onPath[child] = 1;
            path.push_back({child, 0});
            continue;
        }
        if (node.op == CsgOp::Leaf) {
            out.code.push_back(kPushLeaf << kOpShift | node.first);
            out.stack = std::max(out.stack, ++depth);
        } else {
            const uint32_t op = node.op == CsgOp::Union ? kAny : node.op == CsgOp::Intersection ? kAll : kFirstButNone;
            out.code.push_back(op << kOpShift | node.count);
            depth -= static_cast<int>(node.count) - 1;
        }
        if (out.code.size() > kMostInstructions) {
            Say(why, "the tree, with its shared nodes written out, has more than " +
                         std::to_string(kMostInstructions) + " steps");
            return CsgTreeStatus::TooComplex;
        }
        onPath[f.node] = 0;
        path.pop_back();
    }
    return CsgTreeStatus::Drawn;
}

// Scratch of Group, kept to spare the allocations every frame.
struct Grouping {
    std::vector<uint32_t> uses, rawOf, parent, size, compact, stack, kids, kidsAt, counterAt, groupAt, code;
    std::vector<uint8_t> kind, dropped;
    struct Visit {
        uint32_t at, next;
    };
    std::vector<Visit> visits;
};
Grouping g_grouping;

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint8_t kPlain = 0, kAnyCounter = 1, kAllCounter = 2;

uint32_t Root(std::vector<uint32_t>& parent, uint32_t c) {
    while (parent[c] != c) c = parent[c] = parent[parent[c]];
    return c;
}

// Rewrites a compiled program (pushes of leaves) into one over counters
// (see Program), so that a pixel keeps a winding per counter, not per leaf:
// a thousand boxes cut from a cube are then two counters.
void Group(const CsgTree& t, Program& p) {
    Grouping& g = g_grouping;
    const size_t leaves = t.leaves.size(), n = p.code.size();
    g.uses.assign(leaves, 0);
    for (uint32_t ins : p.code)
        if (ins >> kOpShift == kPushLeaf) ++g.uses[ins & kArgMask];
    g.rawOf.assign(leaves, kNone);
    g.parent.clear();
    g.size.clear();  // leaves in the counter: its threshold when it is an All counter
    g.kind.assign(n, kPlain);
    g.dropped.assign(n, 0);
    g.counterAt.assign(n, kNone);
    g.groupAt.assign(n, kNone);
    g.kidsAt.assign(n, 0);
    g.kids.clear();
    g.stack.clear();
    // Children before parents: each operation decides its group from its
    // children's kinds.
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t ins = p.code[i], op = ins >> kOpShift, arg = ins & kArgMask;
        if (op == kPushLeaf) {
            g.stack.push_back(i);
            continue;
        }
        const size_t base = g.stack.size() - arg;
        g.kidsAt[i] = static_cast<uint32_t>(g.kids.size());
        g.kids.insert(g.kids.end(), g.stack.begin() + static_cast<long>(base), g.stack.end());
        g.stack.resize(base);
        g.stack.push_back(i);
        const uint8_t want = op == kAll ? kAllCounter : kAnyCounter;
        auto member = [&](uint32_t k) {
            const uint32_t kin = p.code[k];
            if (kin >> kOpShift == kPushLeaf) {
                const uint32_t leaf = kin & kArgMask;
                return g.uses[leaf] == 1 && (want == kAnyCounter || t.leaves[leaf].convex);
            }
            return g.kind[k] == want;
        };
        const uint32_t from = g.kidsAt[i] + (op == kFirstButNone ? 1u : 0u), to = g.kidsAt[i] + arg;
        uint32_t members = 0;
        for (uint32_t k = from; k < to; ++k) members += member(g.kids[k]);
        if (members < 2) continue;
        uint32_t c = kNone;
        for (uint32_t k = from; k < to; ++k) {
            const uint32_t kid = g.kids[k];
            if (!member(kid)) continue;
            g.dropped[kid] = 1;
            uint32_t joining;
            if (p.code[kid] >> kOpShift == kPushLeaf) {
                joining = static_cast<uint32_t>(g.parent.size());
                g.parent.push_back(joining);
                g.size.push_back(1);
                g.rawOf[p.code[kid] & kArgMask] = joining;
            } else {
                joining = Root(g.parent, g.counterAt[kid]);
            }
            if (c == kNone) {
                c = joining;
            } else {
                g.parent[joining] = c;
                g.size[c] += g.size[joining];
            }
        }
        if (members == arg - (op == kFirstButNone ? 1u : 0u) && op != kFirstButNone) {
            g.kind[i] = want;  // the whole operation is one counter
            g.counterAt[i] = c;
        } else {
            g.groupAt[i] = c;
        }
    }
    // Counters numbered densely: the groups first, then a counter for each
    // other leaf.
    g.compact.assign(g.parent.size(), kNone);
    p.counterOf.assign(leaves, kNone);
    p.threshold.clear();
    uint32_t next = 0;
    auto counterOfRaw = [&](uint32_t raw, bool all) {
        const uint32_t r = Root(g.parent, raw);
        if (g.compact[r] == kNone) {
            g.compact[r] = next++;
            p.threshold.push_back(all ? g.size[r] : 1);
        }
        return g.compact[r];
    };
    for (uint32_t i = 0; i < n; ++i) {
        if (g.kind[i] != kPlain) counterOfRaw(g.counterAt[i], g.kind[i] == kAllCounter);
        else if (g.groupAt[i] != kNone) counterOfRaw(g.groupAt[i], (p.code[i] >> kOpShift) == kAll);
    }
    for (size_t l = 0; l < leaves; ++l) {
        if (g.rawOf[l] != kNone) {
            p.counterOf[l] = g.compact[Root(g.parent, g.rawOf[l])];
        } else {
            p.counterOf[l] = next++;
            p.threshold.push_back(1);
        }
    }
    p.counters = next;
    if (n == 0) return;
    // The program again, children before parents, from the root (the last
    // instruction), without the children that joined a counter.
    g.code.clear();
    g.visits.assign(1, Grouping::Visit{static_cast<uint32_t>(n - 1), 0});
    int depth = 0;
    p.stack = 0;
    auto push = [&](uint32_t counter) {
        g.code.push_back(kPushLeaf << kOpShift | counter);
        p.stack = std::max(p.stack, ++depth);
    };
    while (!g.visits.empty()) {
        Grouping::Visit& v = g.visits.back();
        const uint32_t i = v.at, ins = p.code[i], op = ins >> kOpShift, arg = ins & kArgMask;
        if (op == kPushLeaf) {
            push(p.counterOf[arg]);
            g.visits.pop_back();
            continue;
        }
        if (g.kind[i] != kPlain) {
            push(g.compact[Root(g.parent, g.counterAt[i])]);
            g.visits.pop_back();
            continue;
        }
        // A difference's group goes right after its first child.
        if (v.next == 1 && op == kFirstButNone && g.groupAt[i] != kNone) push(g.compact[Root(g.parent, g.groupAt[i])]);
        while (v.next < arg && g.dropped[g.kids[g.kidsAt[i] + v.next]]) ++v.next;
        if (v.next < arg) {
            const uint32_t kid = g.kids[g.kidsAt[i] + v.next++];
            g.visits.push_back({kid, 0});
            continue;
        }
        uint32_t kept = 0;
        for (uint32_t k = 0; k < arg; ++k) kept += !g.dropped[g.kids[g.kidsAt[i] + k]];
        if (g.groupAt[i] != kNone) {
            if (op != kFirstButNone) push(g.compact[Root(g.parent, g.groupAt[i])]);
            ++kept;
        }
        if (kept > 1) {
            g.code.push_back(op << kOpShift | kept);
            depth -= static_cast<int>(kept) - 1;
        }
        g.visits.pop_back();
    }
    p.code.swap(g.code);
}

// ---- shaders -------------------------------------------------------------

// Every fragment shader of the tree path reads the same inputs, the position
// (x, y and z) and the facing (the fill needs all of them). llvmpipe compiles
// a function to set up triangles for each set of inputs it meets, down to the
// components read, anew in every process (its shader cache keeps the shaders,
// not these), about 7 ms each on a first frame. A shader with no use for an
// input reads it in a test that never passes: belowAnyDepth is never set.

// The stencil count: the stencil does the counting, the shader nothing.
const char* const kStencilCountShader = R"(#version 430 compatibility
uniform float belowAnyDepth = -1.0;
void main() {
    if (gl_FrontFacing && min(gl_FragCoord.x, min(gl_FragCoord.y, gl_FragCoord.z)) < belowAnyDepth) discard;
}
)";

const char* const kCountShader = R"(#version 430 compatibility
layout(r32ui, binding = 0) uniform coherent uimage2D counts;
uniform ivec2 origin;
uniform float belowAnyDepth = -1.0;
void main() {
    if (gl_FrontFacing && gl_FragCoord.z < belowAnyDepth) discard;
    imageAtomicAdd(counts, ivec2(gl_FragCoord.xy) - origin, 1u);
}
)";

// Sums of the counts along each row of the band, in two dispatches: first
// each row's total into rows[y] (rows[size.y + 1] set where a stencil count
// reached 255), then, once the rows are scanned, each pixel's end (its list
// ends before it) into the counts image, where the fill counts it down to the
// pixel's first slot. The counts come from the stencil (a byte a pixel, rows
// of the band's width, copied into Bytes) or, after a band whose stencil
// counts reached 255, from the counts image itself.
const char* const kScanRowsShader = R"(#version 430
layout(local_size_x = 64) in;
layout(r32ui, binding = 0) uniform uimage2D counts;
layout(std430, binding = 2) buffer Rows { uint rows[]; };
layout(std430, binding = 5) readonly buffer Bytes { uint bytes[]; };
uniform ivec2 size;  // the viewport's width, the band's height
uniform int band0;   // the band's first row
uniform bool fromStencil;
uniform bool ends;   // the second dispatch
void main() {
    int y = int(gl_GlobalInvocationID.x);
    if (y >= size.y) return;
    uint sum = ends ? rows[y] : 0u;
    bool saturated = false;
    for (int x = 0; x < size.x; ++x) {
        uint c;
        if (fromStencil) {
            int i = y * size.x + x;
            c = (bytes[i >> 2] >> (uint(i & 3) * 8u)) & 0xFFu;
            saturated = saturated || c == 255u;
        } else {
            c = imageLoad(counts, ivec2(x, band0 + y)).x;
        }
        sum += c;
        if (ends) imageStore(counts, ivec2(x, band0 + y), uvec4(sum));
    }
    if (ends) return;
    rows[y] = sum;
    if (saturated) rows[size.y + 1] = 1u;
}
)";

// The rows' sums into their first slots; rows[height] is the band's total.
const char* const kScanBandShader = R"(#version 430
layout(local_size_x = 1) in;
layout(std430, binding = 2) buffer Rows { uint rows[]; };
uniform ivec2 size;
void main() {
    uint sum = 0u;
    for (int y = 0; y < size.y; ++y) {
        uint r = rows[y];
        rows[y] = sum;
        sum += r;
    }
    rows[size.y] = sum;
}
)";

// Stores each fragment in a slot of its pixel, from the last one down. With
// STENCIL_FILL 0, by one atomic a fragment: the pixel's end counted down
// gives the slot and leaves the pixel's first slot behind for the resolve
// pass. With STENCIL_FILL 1, where the shader can read the stencil, without
// atomics: cleared after the counting pass and raised by each fragment, the
// stencil holds how many of the pixel's fragments came before; the k-th takes
// the k-th slot below the pixel's end, and the counts image keeps the ends.
// A leaf that draws more here than it did when counted (its procedure drew
// something else) spoils its neighbours' lists, never memory past the band's.
const char* const kFillShaderBody = R"(
#if STENCIL_FILL
#extension GL_ARM_shader_framebuffer_fetch_depth_stencil : require
layout(r32ui, binding = 0) uniform readonly uimage2D counts;
#else
layout(r32ui, binding = 0) uniform coherent uimage2D counts;
#endif
layout(std430, binding = 3) writeonly buffer Frags { uvec2 frags[]; };
uniform ivec2 origin;
uniform uint capacity;  // the band's fragments
uniform uint leaf;
void main() {
    // Before any branch, where derivatives are defined.
    float slope = max(abs(dFdx(gl_FragCoord.z)), abs(dFdy(gl_FragCoord.z)));
#if STENCIL_FILL
    uint slot = imageLoad(counts, ivec2(gl_FragCoord.xy) - origin).x - 1u - uint(gl_LastFragStencilARM);
#else
    uint slot = imageAtomicAdd(counts, ivec2(gl_FragCoord.xy) - origin, 0xFFFFFFFFu) - 1u;
#endif
    if (slot >= capacity) return;
    frags[slot] = uvec2(floatBitsToUint(gl_FragCoord.z),
                        leaf * 2u + (gl_FrontFacing ? 0u : 1u) | packHalf2x16(vec2(slope, 0.0)) << 16u);
}
)";

// Per pixel: the distinct counters met (CAP of them at most; more set the
// overflow flag) with their windings, every counter's inside state as a bit
// (WORDS words of them, by counter index), and the tree program evaluated on a stack of STACK
// values. Counters not met are outside everywhere on the ray.
// Fragments are read where they lie: on llvmpipe, copying them into a local
// array to sort them cost more than walking the list once per group.
const char* const kResolveShaderBody = R"(
layout(binding = 5) uniform usamplerBuffer frags;
layout(binding = 6) uniform usampler2D starts;  // each pixel's first slot, or its end (endsLeft)
layout(binding = 7) uniform usamplerBuffer rows;
layout(binding = 4) uniform usamplerBuffer code;
layout(r32ui, binding = 1) uniform writeonly uimage2D winner;
layout(std430, binding = 4) buffer Flags { uint overflow; };
layout(std430, binding = 6) buffer ShownLeaves { uint shownLeaves[]; };  // a bit for each leaf that shows somewhere
uniform ivec2 origin;
uniform ivec2 size;
uniform int band0;
// After the code: per leaf a flag (1 where its box reaches the near plane),
// per leaf its counter, per counter its threshold.
uniform int codeLength;
uniform int leafCount;
uniform float tie;  // window depths closer than this are one group (coplanar faces)
uniform bool anyNear;  // whether any leaf's box reaches the near plane
uniform int counterCount;
uniform bool endsLeft;  // the fill left each pixel's end in `starts`, not its first slot (the stencil fill)
uniform float belowAnyDepth = -1.0;  // the same inputs as the other passes (see the stencil count)

// Loop steps taken by this pixel. llvmpipe ends every loop of an invocation,
// silently, once all of them together have stepped 65535 times; counting
// them (every loop below steps here) turns that into an overflow the frame
// is drawn again for, with a wider window, or refused: never a wrong pixel.
uint spent = 0u;
void Spend(uint steps) {
    spent += steps;
    if (spent > STEP_BUDGET) {
        atomicOr(overflow, 4u);
        discard;
    }
}

uint ids[CAP];
int wind[CAP];
int threshold[CAP];
int distinct = 0;
uint inside[WORDS];
uint first, end;  // the pixel's fragments

// A fragment's second word: leaf * 2 + facing (1: back) below, its depth's
// change per pixel as a half float above.
uint Leaf(uint word) { return (word & 0xFFFFu) >> 1u; }
float Slope(uint word) { return unpackHalf2x16(word >> 16u).x; }

uvec2 Frag(uint f) { return texelFetch(frags, int(f)).xy; }

bool Near(uint leaf) { return texelFetch(code, codeLength + int(leaf)).x != 0u; }
uint CounterOf(uint leaf) { return texelFetch(code, codeLength + leafCount + int(leaf)).x; }

#if DIRECT
// Room for every counter of the tree: each has its own slot.
int Find(uint id) { return int(id); }
#else
int Find(uint id) {
    Spend(uint(distinct) + 1u);
    for (int i = 0; i < distinct; ++i)
        if (ids[i] == id) return i;
    return -1;
}
#endif

void SetInside(int s) {
    uint id = ids[s];
    if (wind[s] >= threshold[s]) inside[id >> 5u] |= 1u << (id & 31u);
    else inside[id >> 5u] &= ~(1u << (id & 31u));
}

#if INLINE_TREE
// The tree written out as an expression (made for each tree shape): GLSL's
// && and || skip what cannot change the value. An operation over many
// leaves tests them a word of bits at a time against a mask (MASKS: MASK_COUNT
// masks of WORDS words).
#if MASK_COUNT > 0
const uint MASKS[MASK_COUNT * WORDS] = uint[](MASK_WORDS);
bool Any(int m) {
    Spend(uint(WORDS) + 1u);
    for (int w = 0; w < WORDS; ++w)
        if ((inside[w] & MASKS[m * WORDS + w]) != 0u) return true;
    return false;
}
bool All(int m) {
    Spend(uint(WORDS) + 1u);
    for (int w = 0; w < WORDS; ++w)
        if ((inside[w] & MASKS[m * WORDS + w]) != MASKS[m * WORDS + w]) return false;
    return true;
}
#endif
bool L(uint i) { return ((inside[i >> 5u] >> (i & 31u)) & 1u) != 0u; }
bool Tree() { return TREE_EXPRESSION; }
bool Evaluate(uint other, bool otherInside) {
    if (other == 0xFFFFFFFFu) return Tree();
    // The leaf taken as asked for the while.
    uint word = inside[other >> 5u];
    uint bit = 1u << (other & 31u);
    inside[other >> 5u] = otherInside ? word | bit : word & ~bit;
    bool v = Tree();
    inside[other >> 5u] = word;
    return v;
}
#else
// The tree's value with every leaf as it is, except leaf `other` taken as
// `otherInside`: its postfix program run on a stack.
bool Evaluate(uint other, bool otherInside) {
    bool stack[STACK];
    int top = 0;
    // The program's steps, its operations' loops over their children (as
    // many as the pushes) and their last tests.
    Spend(uint(3 * codeLength) + 1u);
    for (int i = 0; i < codeLength; ++i) {
        uint ins = texelFetch(code, i).x;
        uint op = ins >> 30u;
        uint arg = ins & 0x3FFFFFFFu;
        if (op == 0u) {
            stack[top++] = arg == other ? otherInside : ((inside[arg >> 5u] >> (arg & 31u)) & 1u) != 0u;
        } else {
            int n = int(arg);
            int base = top - n;
            bool v;
            if (op == 1u) {
                v = false;
                for (int k = base; k < top; ++k) v = v || stack[k];
            } else if (op == 2u) {
                v = true;
                for (int k = base; k < top; ++k) v = v && stack[k];
            } else {
                v = stack[base];
                for (int k = base + 1; k < top; ++k) v = v && !stack[k];
            }
            top = base;
            stack[top++] = v;
        }
    }
    return stack[0];
}
#endif

// The group shown, copied out of the list (GROUP fragments at most).
uvec2 group[GROUP];
int groupSize = 0;

// Whether the crossings of `leaf` in the group decide the result: with that
// leaf alone put back as it was before the group, the result is outside.
bool Responsible(uint leaf) {
    int delta = 0;
    Spend(uint(groupSize) + 1u);
    for (int i = 0; i < groupSize; ++i)
        if (Leaf(group[i].y) == leaf) delta += (group[i].y & 1u) == 0u ? 1 : -1;
    if (delta == 0) return false;
    int s = Find(CounterOf(leaf));
    return !Evaluate(ids[s], wind[s] - delta >= threshold[s]);
}

// The face shown of the group: candidates are the fragments whose leaf alone,
// put back as it was, leaves the result outside (all, if none does); of them
// the front faces, if any. Of those within a tie of the nearest, the lowest
// leaf's nearest. Its leaf * 2 + facing, and its depth.
uvec2 Shown() {
    bool responsible[GROUP];
    bool anyResponsible = false, anyFront = false;
    Spend(uint(groupSize) + 1u);
    for (int i = 0; i < groupSize; ++i) {
        responsible[i] = Responsible(Leaf(group[i].y));
        anyResponsible = anyResponsible || responsible[i];
    }
    Spend(uint(groupSize) + 1u);
    for (int i = 0; i < groupSize; ++i) {
        responsible[i] = responsible[i] || !anyResponsible;
        anyFront = anyFront || (responsible[i] && (group[i].y & 1u) == 0u);
    }
    Spend(uint(groupSize) + 1u);
    for (int i = 0; i < groupSize; ++i) responsible[i] = responsible[i] && (!anyFront || (group[i].y & 1u) == 0u);
    float nearest = 1e30, nearestSlope = 0.0;
    uint nearestLeaf = 0xFFFFFFFFu;
    Spend(uint(groupSize) + 1u);
    for (int i = 0; i < groupSize; ++i) {
        if (!responsible[i]) continue;
        float d = uintBitsToFloat(group[i].x);
        uint leaf = Leaf(group[i].y);
        if (d < nearest || (d == nearest && leaf < nearestLeaf))
            nearest = d, nearestSlope = Slope(group[i].y), nearestLeaf = leaf;
    }
    uint best = 0xFFFFFFFFu;
    float bestDepth = 0.0;
    Spend(uint(groupSize) + 1u);
    for (int i = 0; i < groupSize; ++i) {
        if (!responsible[i]) continue;
        float d = uintBitsToFloat(group[i].x);
        if (d - nearest >= tie + max(Slope(group[i].y), nearestSlope) / 16.0) continue;
        uint face = group[i].y & 0xFFFFu;
        if (best == 0xFFFFFFFFu || Leaf(face) < Leaf(best) || (Leaf(face) == Leaf(best) && d < bestDepth)) {
            best = face;
            bestDepth = d;
        }
    }
    return uvec2(floatBitsToUint(bestDepth), best);
}

// The crossings counted into (or out of) the windings.
void Count(uint word, int sign) {
    int s = Find(CounterOf(Leaf(word)));
    wind[s] += (word & 1u) == 0u ? sign : -sign;
    SetInside(s);
}

// A window of the WINDOW nearest crossings not yet counted, sorted by depth,
// held in registers (every index is a constant once the loops are unrolled).
float wd[WINDOW];
uint ww[WINDOW];

// Without branches: the crossing carried down the window swaps with each
// farther one it meets (branching there made the whole resolve pass
// nearly twice as slow on llvmpipe; writing the steps out without a loop,
// 15 % slower).
void Insert(float d, uint word) {
    Spend(uint(WINDOW) + 1u);
    for (int i = 0; i < WINDOW; ++i) {
        bool nearer = d < wd[i];
        float keptDepth = wd[i];
        uint keptWord = ww[i];
        wd[i] = nearer ? d : keptDepth;
        ww[i] = nearer ? word : keptWord;
        d = nearer ? keptDepth : d;
        word = nearer ? keptWord : word;
    }
}

// Writes the face shown by the group now in `group`; false where that is at
// or beyond the far plane.
void Show(ivec2 p) {
    uvec2 shown = Shown();
    float depth = uintBitsToFloat(shown.x);
    if (depth >= 1.0) discard;
    gl_FragDepth = depth;
    imageStore(winner, p, uvec4(shown.y));
    uint leaf = Leaf(shown.y);
    atomicOr(shownLeaves[leaf >> 5u], 1u << (leaf & 31u));
}

// Counts the group that starts at `start`, the first crossing after
// `applied`, by walks of the list, each adding the next crossing within a tie
// of the last; `applied` and `last` become the group's last depth. `next` is
// the first crossing after it (1e30: none).
void WalkGroup(inout float applied, float start, float startSlope, out float last, out float next, out float nextSlope) {
    last = start;
    float lastSlope = startSlope;
    while (true) {
        Spend(1u);
        next = 1e30;
        nextSlope = 0.0;
        Spend(end - first + 1u);
        for (uint f = first; f < end; ++f) {
            uvec2 fr = Frag(f);
            float d = uintBitsToFloat(fr.x);
            if (d > applied && d <= last) {
                Count(fr.y, 1);
            } else if (d > last) {
                if (d < next) next = d, nextSlope = Slope(fr.y);
                else if (d == next) nextSlope = max(nextSlope, Slope(fr.y));
            }
        }
        applied = last;
        if (next >= 1e29 || next - last >= tie + max(nextSlope, lastSlope) / 16.0) return;
        last = next;
        lastSlope = nextSlope;
    }
}

// The crossings of depths in (from, last] into `group`.
void CollectGroup(float from, float last) {
    Spend(end - first + 1u);
    for (uint f = first; f < end; ++f) {
        uvec2 fr = Frag(f);
        float d = uintBitsToFloat(fr.x);
        if (d <= from || d > last) continue;
        if (groupSize == GROUP) {
            // More coplanar faces than the room for them.
            atomicOr(overflow, 2u);
            discard;
        }
        group[groupSize++] = fr;
    }
}

// Counts the group that starts at `start` alone (WalkGroup) and collects it
// into `group` when the result is entered there: true then. `before` becomes
// the result after it; `next` is the first crossing after it.
bool WalkAndCollect(inout float applied, inout bool before, float start, float startSlope, out float next,
                    out float nextSlope) {
    float from = applied, last;
    WalkGroup(applied, start, startSlope, last, next, nextSlope);
    bool after = Evaluate(0xFFFFFFFFu, false);
    if (!before && after) {
        CollectGroup(from, last);
        return true;
    }
    before = after;
    return false;
}

void main() {
    if (gl_FrontFacing && gl_FragCoord.z < belowAnyDepth) discard;
    ivec2 p = ivec2(gl_FragCoord.xy) - origin;
    int y = p.y - band0;
    if (endsLeft) {
        // The image holds each pixel's end; a list starts where the one before ends.
        end = texelFetch(starts, p, 0).x;
        first = p.x > 0 ? texelFetch(starts, p - ivec2(1, 0), 0).x : texelFetch(rows, y).x;
    } else {
        // A pixel's list ends where the next one's starts.
        first = texelFetch(starts, p, 0).x;
        end = p.x + 1 < size.x ? texelFetch(starts, p + ivec2(1, 0), 0).x : texelFetch(rows, y + 1).x;
    }
    if (end <= first) discard;
    Spend(uint(WORDS) + 1u);
    for (int w = 0; w < WORDS; ++w) inside[w] = 0u;
    Spend(uint(WINDOW) + 1u);
    for (int k = 0; k < WINDOW; ++k) wd[k] = 1e30;
    // Windings at the near plane: minus the sum of each leaf's crossings.
    // A leaf whose box lies wholly beyond the near plane cannot hold it: its
    // winding there is 0 whatever its crossings sum to, which keeps a leaf
    // that is not closed (a cone without its base) right as seen from outside.
    // And the first window.
#if DIRECT
    Spend(uint(counterCount) + 1u);
    for (int s = 0; s < counterCount; ++s) {
        ids[s] = uint(s);
        wind[s] = 0;
        threshold[s] = int(texelFetch(code, codeLength + 2 * leafCount + s).x);
    }
    distinct = counterCount;
#endif
    Spend(end - first + 1u);
    for (uint f = first; f < end; ++f) {
        uvec2 fr = Frag(f);
#if DIRECT
        if (anyNear) {
            uint leaf = Leaf(fr.y);
            if (Near(leaf)) wind[CounterOf(leaf)] -= (fr.y & 1u) == 0u ? 1 : -1;
        }
#else
        uint leaf = Leaf(fr.y);
        uint id = CounterOf(leaf);
        int s = Find(id);
        if (s < 0) {
            if (distinct == CAP) {
                atomicOr(overflow, 1u);
                discard;
            }
            s = distinct++;
            ids[s] = id;
            wind[s] = 0;
            threshold[s] = int(texelFetch(code, codeLength + 2 * leafCount + int(id)).x);
        }
        if (anyNear && Near(leaf)) wind[s] -= (fr.y & 1u) == 0u ? 1 : -1;
#endif
        float d = uintBitsToFloat(fr.x);
        if (d < wd[WINDOW - 1]) Insert(d, fr.y);
    }
    Spend(uint(distinct) + 1u);
    for (int s = 0; s < distinct; ++s) SetInside(s);

    bool before = Evaluate(0xFFFFFFFFu, false);
    // Groups in depth order: a group runs from the nearest crossing not yet
    // counted, each next one closer to the one before than a tie (plus a
    // sixteenth of the steeper one's depth change per pixel) joining it
    // (coplanar faces). The window's groups are settled from it; the list is
    // walked again for the next window, so a pixel pays for the crossings in
    // front of its surface, about a walk per WINDOW of them.
    float applied = -1.0;  // crossings at or before this depth are counted
    // llvmpipe runs every branch of a shader, masked, whichever pixels take
    // it: the group found is shown once, after the walk, not in each place
    // that finds one (a third off the pass where lists are long).
    bool found = false;  // `group` holds the group to show
#if WINDOW == 1
    // Lists this short are cheaper to walk once per group.
    float start = wd[0], startSlope = Slope(ww[0]);
    while (start < 1e29) {
        Spend(1u);
        if (WalkAndCollect(applied, before, start, startSlope, start, startSlope)) {
            found = true;
            break;
        }
    }
#else
    // (Not compiled for a window of 1: llvmpipe would run it, lanes masked,
    // after the discard above.)
    while (wd[0] < 1e29) {
        Spend(1u);
        bool full = wd[WINDOW - 1] < 1e29;  // more may lie beyond the window
        int groupStart = 0;
        float lastSlope = Slope(ww[0]);
        Count(ww[0], 1);
        int groupEnd = WINDOW;  // the group shown is [groupStart, groupEnd) of the window
        Spend(uint(WINDOW));
        for (int i = 1; i < WINDOW; ++i) {
            if (wd[i] >= 1e29) break;
            if (wd[i] - wd[i - 1] >= tie + max(Slope(ww[i]), lastSlope) / 16.0) {
                bool after = Evaluate(0xFFFFFFFFu, false);
                if (!before && after) {
                    groupEnd = i;
                    found = true;
                    break;
                }
                before = after;
                applied = wd[i - 1];
                groupStart = i;
                lastSlope = Slope(ww[i]);
            } else {
                lastSlope = wd[i] == wd[i - 1] ? max(lastSlope, Slope(ww[i])) : Slope(ww[i]);
            }
            Count(ww[i], 1);
        }
        // Nothing lies beyond the window: its last group is whole.
        if (!found && !full) found = !before && Evaluate(0xFFFFFFFFu, false);
        if (found) {
            // Copied here, once, not where the loop above (unrolled) finds it.
            Spend(uint(WINDOW) + 1u);
            for (int k = 0; k < WINDOW; ++k)
                if (k >= groupStart && k < groupEnd && wd[k] < 1e29)
                    group[groupSize++] = uvec2(floatBitsToUint(wd[k]), ww[k]);
            break;
        }
        if (!full) break;
        // The last group may go on beyond the window: it is taken back.
        Spend(uint(WINDOW) + 1u);
        for (int k = 0; k < WINDOW; ++k)
            if (k >= groupStart) Count(ww[k], -1);
        if (groupStart == 0) {
            // One group fills the window: it is walked alone.
            float next, nextSlope;
            if (WalkAndCollect(applied, before, wd[0], Slope(ww[0]), next, nextSlope)) {
                found = true;
                break;
            }
        }
        Spend(uint(WINDOW) + 1u);
        for (int k = 0; k < WINDOW; ++k) wd[k] = 1e30;
        Spend(end - first + 1u);
        for (uint f = first; f < end; ++f) {
            uvec2 fr = Frag(f);
            float d = uintBitsToFloat(fr.x);
            if (d > applied && d < wd[WINDOW - 1]) Insert(d, fr.y);
        }
    }
#endif
    if (!found) discard;
    Show(p);
}
)";

// Writes one bit of each pixel's stencil value for the leaves [base, base + 127):
// value (leaf - base) * 2 + facing + 1, 0 for any other pixel.
const char* const kStencilBitShader = R"(#version 430 compatibility
layout(r32ui, binding = 1) uniform readonly uimage2D winner;
uniform ivec2 origin;
uniform uint base;
uniform uint bit;
uniform float belowAnyDepth = -1.0;
void main() {
    if (gl_FrontFacing && gl_FragCoord.z < belowAnyDepth) discard;
    uint w = imageLoad(winner, ivec2(gl_FragCoord.xy) - origin).x;
    if (w == 0xFFFFFFFFu) discard;
    uint leaf = w >> 1u;
    if (leaf < base || leaf >= base + 127u) discard;
    uint value = (leaf - base) * 2u + (w & 1u) + 1u;
    if (((value >> bit) & 1u) == 0u) discard;
}
)";

// The same, the whole value at once, where the stencil reference can be
// written by the shader.
const char* const kStencilExportShader = R"(#version 430 compatibility
#extension GL_ARB_shader_stencil_export : require
layout(r32ui, binding = 1) uniform readonly uimage2D winner;
uniform ivec2 origin;
uniform uint base;
uniform float belowAnyDepth = -1.0;
void main() {
    if (gl_FrontFacing && gl_FragCoord.z < belowAnyDepth) discard;
    uint w = imageLoad(winner, ivec2(gl_FragCoord.xy) - origin).x;
    if (w == 0xFFFFFFFFu) discard;
    uint leaf = w >> 1u;
    if (leaf < base || leaf >= base + 127u) discard;
    gl_FragStencilRefARB = int((leaf - base) * 2u + (w & 1u) + 1u);
}
)";

// ---- module state: programs and buffers, kept per context ----------------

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
TreeGl g_tree;

CsgTreeRoom g_room;
CsgTreeStats g_stats;

// The largest room a pixel may need before the frame is refused.
constexpr int kMostDistinctLeaves = 4096;
// Coplanar crossings where the surface shows: room for this many at first,
// doubled up to the most when a frame needs more.
constexpr int kFirstGroup = 16, kMostGroup = 1024;
// Crossings settled per walk of a pixel's list.
constexpr int kWindow = 8;
// The widest window, taken where a pixel's list is so long and its surface
// so deep that the walks would pass the step budget: a walk per 32 crossings.
constexpr int kMostWindow = 32;
// llvmpipe ends every loop of a fragment shader invocation, silently, once
// all of them together have stepped 65535 times; an invocation shades a 4 x 4
// block of pixels, a vector of them (as many as its vector width holds) after
// another, all against that one count. So the resolve pass's pixels may take
// 65535 / (vectors a block) steps, less a margin. Other drivers set no such
// limit here.
uint64_t StepBudget() {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!renderer || !std::strstr(renderer, "llvmpipe")) return uint64_t{1} << 31;
    int bits = 128;  // "llvmpipe (LLVM 15.0.6, 256 bits)"; the narrowest if not said
    if (const char* b = std::strstr(renderer, " bits")) {
        const char* start = b;
        while (start > renderer && start[-1] >= '0' && start[-1] <= '9') --start;
        if (start < b) bits = std::max(32, std::atoi(start));
    }
    const int vectors = std::max(1, 16 / std::max(1, bits / 32));
    return 65535 / vectors - 1000;
}
// Mean crossings per pixel of the band's rectangle above which the window is used.
constexpr double kLongLists = 4.0;
// Window depths closer than this, plus a sixteenth of the steeper face's
// depth change per pixel, count as one (coplanar faces drawn from different
// vertices, turned, differ in their last bits): about 50 steps of a 24-bit
// depth buffer.
constexpr float kCoplanarDepth = 3e-6f;
// Each pixel keeps a bit per leaf of the tree, and a fragment 15 bits for its leaf.
constexpr size_t kMostLeaves = 8192;

void Forget(TreeGl& t) {
    // A new context: the names of the old one mean nothing here.
    t = TreeGl{};
}

// The fill: by the stencil where the driver can, else (and for bands whose
// stencil counts saturated) by atomics, built when first needed.
// Called every band: strings are made only when a program is built.
GLuint FillProgram(TreeGl& t, bool byStencil, std::string& log) {
    constexpr const char* kHead = "#version 430 compatibility\n#define STENCIL_FILL ";
    if (byStencil && !t.triedFillStencil) {
        std::string ignored;  // optional: without it the fill counts with atomics
        t.fillStencil = csggl::Link(GL_FRAGMENT_SHADER, std::string(kHead) + "1\n" + kFillShaderBody, ignored);
        t.triedFillStencil = true;
    }
    if (byStencil && t.fillStencil) return t.fillStencil;
    if (!t.fill) t.fill = csggl::Link(GL_FRAGMENT_SHADER, std::string(kHead) + "0\n" + kFillShaderBody, log);
    return t.fill;
}

bool MakePrograms(TreeGl& t, std::string* why) {
    std::string log;
    // Each program costs a compilation on the first frame of a process, so
    // the fall-backs (counting and filling by atomics, the stencil a bit at a
    // time) are built only when a frame needs them.
    if (!t.stepBudget) t.stepBudget = StepBudget();
    if (!t.stencilCount) t.stencilCount = csggl::Link(GL_FRAGMENT_SHADER, kStencilCountShader, log);
    if (t.stencilCount && !t.scanRows) t.scanRows = csggl::Link(GL_COMPUTE_SHADER, kScanRowsShader, log);
    if (t.scanRows && !t.scanBand) t.scanBand = csggl::Link(GL_COMPUTE_SHADER, kScanBandShader, log);
    const GLuint fill = t.scanBand ? FillProgram(t, t.stencilCounts && g_room.stencilFetch, log) : 0;
    if (fill && !t.triedStencilExport) {
        // Optional: without it the stencil is written a bit at a time.
        std::string ignored;
        t.stencilExport = csggl::Link(GL_FRAGMENT_SHADER, kStencilExportShader, ignored);
        t.triedStencilExport = true;
    }
    const bool exporting = t.stencilExport && g_room.stencilExport;
    if (fill && !exporting && !t.stencilBit) t.stencilBit = csggl::Link(GL_FRAGMENT_SHADER, kStencilBitShader, log);
    if (!fill || (!exporting && !t.stencilBit)) {
        Say(why, "the tree path's shaders did not build: " + log);
        return false;
    }
    return true;
}

// The postfix program as a GLSL expression over L(leaf), with operations
// over at least kMaskedLeaves leaf children testing them through a mask of
// `words` words (appended to `masks`).
constexpr size_t kMaskedLeaves = 8;

std::string Expression(const std::vector<uint32_t>& code, int words, std::vector<uint32_t>& masks) {
    struct Term {
        std::string text;
        int64_t leaf;  // the leaf, for a lone leaf; -1 otherwise
    };
    std::vector<Term> stack;
    masks.clear();
    for (uint32_t ins : code) {
        const uint32_t op = ins >> kOpShift, arg = ins & kArgMask;
        if (op == kPushLeaf) {
            stack.push_back({"L(" + std::to_string(arg) + "u)", arg});
            continue;
        }
        const size_t base = stack.size() - arg;
        // Difference: the first stays apart; the others are a union.
        const size_t from = op == kFirstButNone ? base + 1 : base;
        size_t leaves = 0;
        for (size_t k = from; k < stack.size(); ++k) leaves += stack[k].leaf >= 0;
        std::vector<std::string> parts;
        if (leaves >= kMaskedLeaves) {
            const size_t m = masks.size() / size_t(words);
            masks.resize(masks.size() + size_t(words), 0);
            for (size_t k = from; k < stack.size(); ++k)
                if (stack[k].leaf >= 0) masks[m * words + size_t(stack[k].leaf >> 5)] |= 1u << (stack[k].leaf & 31);
            parts.push_back((op == kAll ? "All(" : "Any(") + std::to_string(m) + ")");
            for (size_t k = from; k < stack.size(); ++k)
                if (stack[k].leaf < 0) parts.push_back(stack[k].text);
        } else {
            for (size_t k = from; k < stack.size(); ++k) parts.push_back(stack[k].text);
        }
        std::string joined;
        for (size_t k = 0; k < parts.size(); ++k) joined += (k ? (op == kAll ? " && " : " || ") : "") + parts[k];
        std::string e = op == kFirstButNone
                            ? (arg > 1 ? "(" + stack[base].text + " && !(" + joined + "))" : stack[base].text)
                            : "(" + joined + ")";
        stack.resize(base);
        stack.push_back({std::move(e), -1});
    }
    return stack.empty() ? "false" : stack.back().text;
}

bool MakeResolve(TreeGl& t, int cap, int group, int window, int stack, int words, bool direct, std::string* why) {
    const bool inlined = t.program.code.size() <= g_room.inlineSteps;
    // One program kept for each window, so frames that change between
    // short and long lists build nothing.
    ResolveProgram& r = t.resolves[window > 1];
    t.resolve = r.program;
    if (r.program && r.cap == cap && r.group == group && r.window == window && r.stack >= stack && r.words >= words &&
        r.direct == direct &&
        (inlined ? r.code == t.program.code : r.code.empty()))
        return true;
    const Gl43Calls& gl = Gl43();
    if (r.program) gl.DeleteProgram(r.program);
    r.program = t.resolve = 0;
    // Room is rounded up so that small changes of the tree make no new shader.
    int s = 8;
    while (s < stack) s *= 2;
    int w = 1;
    while (w < words) w *= 2;
    std::vector<uint32_t> masks;
    const std::string expression = inlined ? Expression(t.program.code, w, masks) : "false";
    std::string maskWords;
    for (size_t i = 0; i < masks.size(); ++i) {
        if (i) maskWords += ',';
        maskWords += std::to_string(masks[i]);
        maskWords += 'u';
    }
    const std::string source = "#version 430 compatibility\n#define CAP " + std::to_string(cap) +
                               "\n#define DIRECT " + (direct ? "1" : "0") +
                               "\n#define STACK " + std::to_string(s) + "\n#define WORDS " + std::to_string(w) +
                               "\n#define GROUP " + std::to_string(group) + "\n#define WINDOW " +
                               std::to_string(window) +
                               "\n#define STEP_BUDGET " + std::to_string(t.stepBudget) + "u" +
                               "\n#define INLINE_TREE " + (inlined ? "1" : "0") +
                               "\n#define TREE_EXPRESSION " + expression + "\n#define MASK_COUNT " +
                               std::to_string(masks.size() / size_t(w)) + "\n#define MASK_WORDS " + maskWords +
                               "\n" + kResolveShaderBody;
    std::string log;
    r.program = t.resolve = csggl::Link(GL_FRAGMENT_SHADER, source, log);
    if (!r.program) {
        Say(why, "the tree path's resolve shader did not build: " + log);
        return false;
    }
    r.cap = cap;
    r.direct = direct;
    r.group = group;
    r.window = window;
    r.stack = s;
    r.words = w;
    if (inlined) r.code = t.program.code;
    else r.code.clear();
    return true;
}

// A buffer of at least `bytes`, with a buffer texture of `format` over it.
void Reserve(GLuint& buffer, GLuint& view, size_t& size, size_t bytes, GLenum format) {
    const Gl43Calls& gl = Gl43();
    if (!buffer) gl.GenBuffers(1, &buffer);
    if (!view) glGenTextures(1, &view);
    if (size >= bytes && size > 0) return;
    size = std::max<size_t>(bytes, 64);
    gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
    gl.BufferData(GL_SHADER_STORAGE_BUFFER, static_cast<GLsizeiptr>(size), nullptr, GL_DYNAMIC_DRAW);
    gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    glBindTexture(GL_TEXTURE_BUFFER, view);
    gl.TexBuffer(GL_TEXTURE_BUFFER, format, buffer);
    glBindTexture(GL_TEXTURE_BUFFER, 0);
}

void Image2D(GLuint& tex, int w, int h) {
    const Gl43Calls& gl = Gl43();
    if (tex) glDeleteTextures(1, &tex);
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    gl.TexStorage2D(GL_TEXTURE_2D, 1, GL_R32UI, w, h);
    // Read with texelFetch too: an integer texture that filters is incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void BindView(GLuint unit, GLuint view) {
    const Gl43Calls& gl = Gl43();
    gl.ActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_BUFFER, view);
}

void DrawLeaves(const CsgTree& tree, GLint leafUniform) {
    const Gl43Calls& gl = Gl43();
    for (size_t i = 0; i < tree.leaves.size(); ++i) {
        if (leafUniform >= 0) gl.Uniform1ui(leafUniform, static_cast<GLuint>(i));
        tree.leaves[i].draw(tree.leaves[i].arg);
    }
}

// The viewport covered, whatever the caller's matrices.
void FullScreenQuad() { csggl::ViewportQuad(0); }

// The whole stencil cleared to 0, all bits (see csggl::ClearWhole); it is
// the tree path's scratch everywhere.
void ClearStencil() {
    glStencilMask(0xFF);
    glClearStencil(0);
    csggl::ClearWhole(GL_STENCIL_BUFFER_BIT);
}

void Barrier() {
    Gl43().MemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT | GL_SHADER_STORAGE_BARRIER_BIT |
                         GL_TEXTURE_FETCH_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT);
}

enum class BandResult { Done, TooMany, Overflow, NoShader };
// The resolve pass's overflow flags.
constexpr GLuint kTooManyCounters = 1, kTooManyCoplanar = 2, kTooManySteps = 4;

// Counts, scans, fills and resolves one band of rows. The clip plane, depth
// clamp and the rest of the drawing state are set by the caller.
BandResult ResolveBand(TreeGl& t, const CsgTree& tree, const GLint vp[4], const csgbounds::PixelRect& area, Band band,
                       size_t& bandFragments, GLuint& overflow, int cap, int group, int& windowUsed,
                       std::string* why) {
    const Gl43Calls& gl = Gl43();
    const int w = vp[2], h = band.y1 - band.y0;
    glScissor(vp[0] + area.x0, vp[1] + band.y0, area.x1 - area.x0, h);

    // Count and scan: by the stencil, which counts with fixed-function
    // increments (far cheaper on a software rasteriser than image atomics),
    // up to 254 a pixel; where a pixel reaches 255, by atomics instead.
    Reserve(t.rows, t.rowsView, t.rowsSize, size_t(h + 2) * 4, GL_R32UI);
    GLuint sums[2] = {0, 0};  // the band's total, and whether a stencil count saturated
    bool stencilCounted = false;
    for (bool byStencil : {t.stencilCounts, false}) {
        stencilCounted = byStencil;
        if (byStencil) {
            glEnable(GL_STENCIL_TEST);
            ClearStencil();  // the whole width is read back
            glStencilFunc(GL_ALWAYS, 0, 0xFF);
            glStencilOp(GL_INCR, GL_INCR, GL_INCR);
            gl.UseProgram(t.stencilCount);
            DrawLeaves(tree, -1);
            glDisable(GL_STENCIL_TEST);
            Reserve(t.stencilBytes, t.stencilBytesView, t.stencilBytesSize, (size_t(w) * h + 3) / 4 * 4, GL_R32UI);
            glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glPixelStorei(GL_PACK_ROW_LENGTH, 0);
            glPixelStorei(GL_PACK_SKIP_ROWS, 0);
            glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
            gl.BindBuffer(GL_PIXEL_PACK_BUFFER, t.stencilBytes);
            glReadPixels(vp[0], vp[1] + band.y0, w, h, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, nullptr);
            gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
            glPopClientAttrib();
            gl.BindBufferBase(GL_SHADER_STORAGE_BUFFER, 5, t.stencilBytes);
        } else {
            if (!t.count) {
                std::string log;
                t.count = csggl::Link(GL_FRAGMENT_SHADER, kCountShader, log);
                if (!t.count) {
                    Say(why, "the tree path's counting shader did not build: " + log);
                    return BandResult::NoShader;
                }
            }
            const GLuint zero = 0;
            gl.ClearTexImage(t.countsTex, 0, GL_RED_INTEGER, GL_UNSIGNED_INT, &zero);
            gl.BindImageTexture(0, t.countsTex, 0, GL_FALSE, 0, GL_READ_WRITE, GL_R32UI);
            gl.UseProgram(t.count);
            gl.Uniform2i(gl.GetUniformLocation(t.count, "origin"), vp[0], vp[1]);
            DrawLeaves(tree, -1);
        }
        Barrier();
        const GLuint clear[2] = {0, 0};
        gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, t.rows);
        gl.BufferSubData(GL_SHADER_STORAGE_BUFFER, GLintptr(h) * 4, 8, clear);
        gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
        gl.BindImageTexture(0, t.countsTex, 0, GL_FALSE, 0, GL_READ_WRITE, GL_R32UI);
        gl.BindBufferBase(GL_SHADER_STORAGE_BUFFER, 2, t.rows);
        gl.UseProgram(t.scanRows);
        gl.Uniform2i(gl.GetUniformLocation(t.scanRows, "size"), w, h);
        gl.Uniform1i(gl.GetUniformLocation(t.scanRows, "band0"), band.y0);
        gl.Uniform1i(gl.GetUniformLocation(t.scanRows, "fromStencil"), byStencil);
        gl.Uniform1i(gl.GetUniformLocation(t.scanRows, "ends"), GL_FALSE);
        gl.DispatchCompute(static_cast<GLuint>((h + 63) / 64), 1, 1);
        Barrier();
        gl.UseProgram(t.scanBand);
        gl.Uniform2i(gl.GetUniformLocation(t.scanBand, "size"), w, h);
        gl.DispatchCompute(1, 1, 1);
        Barrier();
        gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, t.rows);
        gl.GetBufferSubData(GL_SHADER_STORAGE_BUFFER, GLintptr(h) * 4, 8, sums);
        gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
        if (!sums[1]) break;
    }
    // Each pixel's end, from the counts the rows were summed from.
    gl.UseProgram(t.scanRows);
    gl.Uniform1i(gl.GetUniformLocation(t.scanRows, "ends"), GL_TRUE);
    gl.DispatchCompute(static_cast<GLuint>((h + 63) / 64), 1, 1);
    Barrier();
    const GLuint total = sums[0];
    bandFragments = total;
    if (size_t(total) * 8 > g_room.fragmentBytes) return BandResult::TooMany;
    // Pixels with many crossings are walked a window of them at a time;
    // where lists are short on the whole, once per group is cheaper.
    const double mean = double(total) / std::max(1.0, double(area.x1 - area.x0) * h);
    const int window = std::max(mean > kLongLists ? kWindow : 1, t.nextWindow);
    windowUsed = window;
    // A tree with no more counters than the room gives each its own slot:
    // no search for a crossing's counter, no overflow.
    const bool direct = t.program.counters <= uint32_t(cap);
    if (!MakeResolve(t, cap, group, window, t.program.stack, static_cast<int>((t.program.counters + 31) / 32), direct,
                     why))
        return BandResult::NoShader;

    // Fill.
    Reserve(t.frags, t.fragsView, t.fragsSize, size_t(total) * 8 + 8, GL_RG32UI);
    gl.BindBufferBase(GL_SHADER_STORAGE_BUFFER, 3, t.frags);
    std::string log;
    const GLuint fill = FillProgram(t, stencilCounted && g_room.stencilFetch, log);
    if (!fill) {
        Say(why, "the tree path's fill shader did not build: " + log);
        return BandResult::NoShader;
    }
    const bool endsLeft = fill == t.fillStencil;
    if (endsLeft) {
        glEnable(GL_STENCIL_TEST);
        glStencilMask(0xFF);
        glStencilFunc(GL_ALWAYS, 0, 0xFF);
        ClearStencil();
        glStencilOp(GL_INCR, GL_INCR, GL_INCR);
        gl.BindImageTexture(0, t.countsTex, 0, GL_FALSE, 0, GL_READ_ONLY, GL_R32UI);
    }
    gl.UseProgram(fill);
    gl.Uniform2i(gl.GetUniformLocation(fill, "origin"), vp[0], vp[1]);
    gl.Uniform1ui(gl.GetUniformLocation(fill, "capacity"), total);
    DrawLeaves(tree, gl.GetUniformLocation(fill, "leaf"));
    if (endsLeft) glDisable(GL_STENCIL_TEST);
    g_stats.stencilFill = g_stats.stencilFill || endsLeft;
    Barrier();

    // Resolve: depth written where the band has a surface, nearer than what is there.
    csggl::Stage(9);
    const GLuint noOverflow = 0;
    gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, t.flags);
    gl.BufferData(GL_SHADER_STORAGE_BUFFER, 4, &noOverflow, GL_DYNAMIC_DRAW);
    gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    gl.BindBufferBase(GL_SHADER_STORAGE_BUFFER, 4, t.flags);
    gl.BindBufferBase(GL_SHADER_STORAGE_BUFFER, 6, t.shown);
    gl.BindImageTexture(1, t.winnerTex, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_R32UI);
    BindView(5, t.fragsView);
    BindView(4, t.codeView);
    BindView(7, t.rowsView);
    gl.ActiveTexture(GL_TEXTURE6);
    glBindTexture(GL_TEXTURE_2D, t.countsTex);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.UseProgram(t.resolve);
    gl.Uniform2i(gl.GetUniformLocation(t.resolve, "origin"), vp[0], vp[1]);
    gl.Uniform2i(gl.GetUniformLocation(t.resolve, "size"), w, h);
    gl.Uniform1i(gl.GetUniformLocation(t.resolve, "band0"), band.y0);
    gl.Uniform1i(gl.GetUniformLocation(t.resolve, "codeLength"), static_cast<GLint>(t.program.code.size()));
    gl.Uniform1i(gl.GetUniformLocation(t.resolve, "leafCount"), static_cast<GLint>(tree.leaves.size()));
    gl.Uniform1f(gl.GetUniformLocation(t.resolve, "tie"), kCoplanarDepth);
    gl.Uniform1i(gl.GetUniformLocation(t.resolve, "anyNear"), t.anyNear);
    gl.Uniform1i(gl.GetUniformLocation(t.resolve, "counterCount"), static_cast<GLint>(t.program.counters));
    gl.Uniform1i(gl.GetUniformLocation(t.resolve, "endsLeft"), endsLeft);
    glDisable(GL_CLIP_PLANE0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    FullScreenQuad();
    glEnable(GL_CLIP_PLANE0);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    Barrier();
    overflow = 0;
    gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, t.flags);
    gl.GetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, 4, &overflow);
    gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    return overflow ? BandResult::Overflow : BandResult::Done;
}

// Colours each pixel with the leaf and facing the resolve pass found there.
void Colour(TreeGl& t, const CsgTree& tree, const GLint vp[4], const csgbounds::PixelRect& area) {
    const Gl43Calls& gl = Gl43();
    // The leaves shown anywhere: only they are drawn.
    const size_t words = (tree.leaves.size() + 31) / 32;
    t.shownWords.resize(words);
    gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, t.shown);
    gl.GetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, static_cast<GLsizeiptr>(words * 4), t.shownWords.data());
    gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    auto shown = [&](size_t leaf) { return (t.shownWords[leaf >> 5] >> (leaf & 31)) & 1u; };
    glScissor(vp[0] + area.x0, vp[1] + area.y0, area.x1 - area.x0, area.y1 - area.y0);
    gl.BindImageTexture(1, t.winnerTex, 0, GL_FALSE, 0, GL_READ_ONLY, GL_R32UI);
    glEnable(GL_STENCIL_TEST);
    for (size_t base = 0; base < tree.leaves.size(); base += 127) {
        const size_t end = std::min(tree.leaves.size(), base + 127);
        bool any = false;
        for (size_t i = base; i < end && !any; ++i) any = shown(i);
        if (!any) continue;
        // The stencil value: the leaf and facing shown, relative to the group.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CLIP_PLANE0);
        ClearStencil();
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        glStencilFunc(GL_ALWAYS, 0xFF, 0xFF);
        const GLuint exporting = g_room.stencilExport ? t.stencilExport : 0;
        const GLuint program = exporting ? exporting : t.stencilBit;
        gl.UseProgram(program);
        gl.Uniform2i(gl.GetUniformLocation(program, "origin"), vp[0], vp[1]);
        gl.Uniform1ui(gl.GetUniformLocation(program, "base"), static_cast<GLuint>(base));
        if (exporting) {
            FullScreenQuad();
        } else {
            // A bit at a time.
            const GLint bit = gl.GetUniformLocation(program, "bit");
            for (GLuint b = 0; b < 8; ++b) {
                glStencilMask(1u << b);
                gl.Uniform1ui(bit, b);
                FullScreenQuad();
            }
        }
        gl.UseProgram(0);
        // Each leaf where the stencil names it, at the resolved depth, with its
        // own colour and texture.
        glStencilMask(0);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_EQUAL);
        glEnable(GL_CLIP_PLANE0);
        // Two-sided lighting only here: the stencil quads above are then set
        // up as the resolve pass's are (see the shaders).
        TWOSIDEON();
        for (size_t i = base; i < end; ++i) {
            if (!shown(i)) continue;
            const GLint v = static_cast<GLint>((i - base) * 2 + 1);
            gl.StencilFuncSeparate(GL_FRONT, GL_EQUAL, v, 0xFF);
            gl.StencilFuncSeparate(GL_BACK, GL_EQUAL, v + 1, 0xFF);
            tree.leaves[i].draw(tree.leaves[i].arg);
        }
        TWOSIDEOFF();
    }
}

}  // namespace

CsgTreeStatus CheckCsgTree(const CsgTree& tree, std::string* why) {
    Program p;
    return Compile(tree, p, why);
}

namespace {

// The tree path proper; `whole` when it is the whole call (stage hook 0 and 7).
// Forgets the names of another context and compiles the tree into
// g_tree.program, once per call, for the routing and the resolve alike.
CsgTreeStatus Prepare(const CsgTree& tree, std::string* why) {
    TreeGl& t = g_tree;
    const Gl43Calls& gl = Gl43();
    if (gl.usable && (t.context != platform::wglGetCurrentContext() || (t.scanRows && !gl.IsProgram(t.scanRows)))) {
        Forget(t);
        t.context = platform::wglGetCurrentContext();
    }
    return Compile(tree, t.program, why);
}

// The pixels the result can cover: a union within the hull of its children's
// rectangles, an intersection within their common part, a difference within
// its first child's; a leaf within its box's rectangle (the part in front of
// the near plane included). Fragments of leaves elsewhere cannot show.
csgbounds::PixelRect SupportRect(TreeGl& t, const CsgTree& tree, const csgbounds::Camera& cam) {
    std::vector<csgbounds::PixelRect>& leafRects = t.leafRects;
    std::vector<csgbounds::PixelRect>& stack = t.rectStack;
    leafRects.clear();
    for (const CsgLeaf& leaf : tree.leaves) leafRects.push_back(csgbounds::ScreenRect(cam, leaf.box));
    stack.clear();
    for (uint32_t ins : t.program.code) {
        const uint32_t op = ins >> kOpShift, arg = ins & kArgMask;
        if (op == kPushLeaf) {
            stack.push_back(leafRects[arg]);
            continue;
        }
        const size_t base = stack.size() - arg;
        csgbounds::PixelRect r = stack[base];
        for (size_t k = base + 1; k < stack.size(); ++k)
            r = op == kAny ? csgbounds::Hull(r, stack[k]) : op == kAll ? csgbounds::Intersect(r, stack[k]) : r;
        stack.resize(base);
        stack.push_back(r);
    }
    return stack.empty() ? csgbounds::PixelRect{} : stack.back();
}

// Draws a tree Prepare has compiled.
CsgTreeStatus Resolve(const CsgTree& tree, std::string* why, bool whole) {
    TreeGl& t = g_tree;
    const Gl43Calls& gl = Gl43();
    if (tree.leaves.size() > kMostLeaves) {
        Say(why, "the tree path takes at most " + std::to_string(kMostLeaves) + " leaves, not " +
                     std::to_string(tree.leaves.size()));
        return CsgTreeStatus::TooComplex;
    }
    if (!gl.usable) {
        Say(why, "the tree path needs OpenGL 4.3 (shader storage, image atomics, compute shaders)");
        return CsgTreeStatus::Unsupported;
    }
    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    t.stencilCounts = stencilBits >= 8;
    if (!MakePrograms(t, why)) return CsgTreeStatus::Unsupported;
    // Where the result can be (before the program is rewritten over counters).
    csgbounds::Camera cam = csgbounds::CurrentCamera();
    cam.depthClip = false;
    csgbounds::PixelRect area = SupportRect(t, tree, cam);
    Group(tree, t.program);
    if (!t.flags) gl.GenBuffers(1, &t.flags);

    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    if (vp[2] <= 0 || vp[3] <= 0) return CsgTreeStatus::Drawn;
    if (vp[2] != t.texW || vp[3] != t.texH) {
        Image2D(t.countsTex, vp[2], vp[3]);
        Image2D(t.winnerTex, vp[2], vp[3]);
        t.texW = vp[2];
        t.texH = vp[3];
    }
    if (whole) csggl::Stage(0);
    double proj[16];
    glGetDoublev(GL_PROJECTION_MATRIX, proj);

    // The near plane as a clip plane in eye space (rows z + w of the projection),
    // given with the model-view at identity.
    const double nearPlane[4] = {proj[2] + proj[3], proj[6] + proj[7], proj[10] + proj[11], proj[14] + proj[15]};
    GLint activeTexture = GL_TEXTURE0, program = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_COLOR_BUFFER_BIT |
                 GL_POLYGON_BIT | GL_SCISSOR_BIT | GL_TRANSFORM_BIT | GL_LIGHTING_BIT);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glClipPlane(GL_CLIP_PLANE0, nearPlane);
    glPopMatrix();
    // The program, and after it each leaf's flag: whether its box reaches the
    // near plane (not all its corners beyond it), through a buffer texture.
    {
        double mv[16], m[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, mv);
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) {
                double sum = 0;
                for (int k = 0; k < 4; ++k) sum += proj[k * 4 + r] * mv[c * 4 + k];
                m[c * 4 + r] = sum;
            }
        std::vector<uint32_t>& words = t.scratch;
        t.anyNear = false;
        words.assign(t.program.code.begin(), t.program.code.end());
        words.reserve(words.size() + 2 * tree.leaves.size() + t.program.counters);
        for (const CsgLeaf& leaf : tree.leaves) {
            const CSGBOX& b = leaf.box;
            bool beyond = true;
            for (int i = 0; i < 8 && beyond; ++i) {
                const double p[3] = {i & 1 ? b.X1 : b.X0, i & 2 ? b.Y1 : b.Y0, i & 4 ? b.Z1 : b.Z0};
                double z = m[14], w = m[15];
                for (int k = 0; k < 3; ++k) z += m[k * 4 + 2] * p[k], w += m[k * 4 + 3] * p[k];
                beyond = std::isfinite(z + w) && z + w > 0;
            }
            words.push_back(beyond ? 0u : 1u);
            t.anyNear = t.anyNear || !beyond;
        }
        words.insert(words.end(), t.program.counterOf.begin(), t.program.counterOf.end());
        words.insert(words.end(), t.program.threshold.begin(), t.program.threshold.end());
        Reserve(t.code, t.codeView, t.codeSize, words.size() * 4, GL_R32UI);
        gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, t.code);
        gl.BufferSubData(GL_SHADER_STORAGE_BUFFER, 0, static_cast<GLsizeiptr>(words.size() * 4), words.data());
        gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    }

    glEnable(GL_CLIP_PLANE0);
    glEnable(GL_DEPTH_CLAMP);
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);

    area = {area.x0 - vp[0], area.y0 - vp[1], area.x1 - vp[0], area.y1 - vp[1]};
    const GLuint none = 0xFFFFFFFFu;
    gl.ClearTexImage(t.winnerTex, 0, GL_RED_INTEGER, GL_UNSIGNED_INT, &none);

    CsgTreeStatus status = CsgTreeStatus::Drawn;
    std::vector<Band>& bands = t.bands;
    bands.assign(1, Band{area.y0, area.y1});
    if (area.Empty()) bands.clear();
    int cap = std::max(t.nextCap ? t.nextCap : g_room.distinctLeaves, 1);
    int group = t.nextGroup ? t.nextGroup : kFirstGroup;
    size_t fragments = 0;
    g_stats = {};
    // No leaf shown yet.
    t.shownWords.assign((tree.leaves.size() + 31) / 32, 0);
    if (!t.shown) gl.GenBuffers(1, &t.shown);
    gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, t.shown);
    if (t.shownSize < t.shownWords.size() * 4) {
        t.shownSize = std::max<size_t>(t.shownWords.size() * 4, 64);
        gl.BufferData(GL_SHADER_STORAGE_BUFFER, static_cast<GLsizeiptr>(t.shownSize), nullptr, GL_DYNAMIC_DRAW);
    }
    gl.BufferSubData(GL_SHADER_STORAGE_BUFFER, 0, static_cast<GLsizeiptr>(t.shownWords.size() * 4), t.shownWords.data());
    gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    for (size_t b = 0; b < bands.size();) {
        csggl::Stage(2);
        size_t bandFragments = 0;
        GLuint overflow = 0;
        int window = 1;
        const BandResult r =
            ResolveBand(t, tree, vp, area, bands[b], bandFragments, overflow, cap, group, window, why);
        if (r == BandResult::NoShader) {
            status = CsgTreeStatus::Unsupported;
            break;
        }
        ++g_stats.resolves;
        if (r == BandResult::TooMany) {
            if (bands[b].y1 - bands[b].y0 <= 1) {
                Say(why, "one row of the window holds more fragments than the tree path can store");
                status = CsgTreeStatus::TooComplex;
                break;
            }
            const int mid = (bands[b].y0 + bands[b].y1) / 2;
            const Band upper{mid, bands[b].y1};
            bands[b].y1 = mid;
            bands.insert(bands.begin() + static_cast<long>(b) + 1, upper);
            continue;
        }
        if (r == BandResult::Overflow) {
            if ((overflow & kTooManyCounters) && cap >= kMostDistinctLeaves) {
                Say(why, "a pixel meets more than " + std::to_string(kMostDistinctLeaves) + " distinct leaves");
                status = CsgTreeStatus::TooComplex;
                break;
            }
            if ((overflow & kTooManyCoplanar) && group >= kMostGroup) {
                Say(why, "a pixel's surface has more than " + std::to_string(kMostGroup) + " coplanar crossings");
                status = CsgTreeStatus::TooComplex;
                break;
            }
            if ((overflow & kTooManySteps) && window >= kMostWindow) {
                Say(why, "a pixel's fragments take more than " + std::to_string(t.stepBudget) +
                             " steps to resolve, more than the driver lets a shader take");
                status = CsgTreeStatus::TooComplex;
                break;
            }
            if (overflow & kTooManyCounters) cap *= 2;
            if (overflow & kTooManyCoplanar) group *= 2;
            if (overflow & kTooManySteps) t.nextWindow = window == 1 ? kWindow : kMostWindow;
            t.nextCap = cap;
            t.nextGroup = group;
            // The band is done again with more room; its depth writes were
            // of pixels that resolved, which resolve the same again.
            continue;
        }
        fragments += bandFragments;
        ++b;
    }
    g_stats.fragments = fragments;
    g_stats.storageBytes = t.fragsSize;
    g_stats.bands = static_cast<int>(bands.size());
    g_stats.distinctLeaves = cap;
    if (status == CsgTreeStatus::Drawn && !area.Empty()) {
        csggl::Stage(5);
        Colour(t, tree, vp, area);
    }
    gl.UseProgram(static_cast<GLuint>(program));
    for (GLuint unit : {4u, 5u, 6u, 7u}) BindView(unit, 0);
    gl.ActiveTexture(GL_TEXTURE6);
    glBindTexture(GL_TEXTURE_2D, 0);  // the starts
    gl.ActiveTexture(static_cast<GLenum>(activeTexture));
    glPopAttrib();
    // The pop gives back the caller's material, while the current colour
    // stays the last leaf's: with colour material on, Mesa makes the
    // material follow the colour only when the colour changes, so the next
    // frame's leaves, given the same colour again, would keep the old
    // material. Turning colour material on anew makes it take the colour.
    if (glIsEnabled(GL_COLOR_MATERIAL)) {
        glDisable(GL_COLOR_MATERIAL);
        glEnable(GL_COLOR_MATERIAL);
    }
    if (whole) csggl::Stage(7);
    return status;
}

void CallProcedure(uintptr_t proc) { reinterpret_cast<ORVANEPROCEDURE>(proc)(); }

// Scratch for the lists drawn as a tree, kept to spare the allocations every frame.
CsgTree g_lists;

}  // namespace

// ---- convex A - B trees go to the robust path ------------------------------

namespace {

// The robust path takes argument-less procedures: this many trampolines, each
// calling the leaf in its slot.
constexpr size_t kRouteSlots = 1024;
CsgLeaf g_routed[kRouteSlots];

template <size_t K>
void RoutedLeaf() {
    g_routed[K].draw(g_routed[K].arg);
}

template <size_t... K>
constexpr std::array<ORVANEPROCEDURE, sizeof...(K)> RouteTable(std::index_sequence<K...>) {
    return {&RoutedLeaf<K>...};
}
constexpr auto kRouteProcs = RouteTable(std::make_index_sequence<kRouteSlots>{});

// The robust path's work grows with the kept leaves times the cutting ones
// (each kept leaf is cut by every cut in turn), the lists' with the
// fragments. Past this many pairs the lists were the faster on the models
// measured: a plate of 17 kept leaves and 213 cuts took 115 ms a frame by
// the robust path and 55 by the lists; a sponge of 1 kept leaf and 273 cuts
// 46 and 132; a cube minus 1000 boxes 200 and 240.
constexpr size_t kMostRobustPairs = 1024;

struct Routing {
    std::vector<uint32_t> a, b;  // leaf indices
    std::vector<uint32_t> stack;  // nodes still to visit
    std::vector<CSGSOLID> solidsA, solidsB;
};
Routing g_routing;

// Appends the leaves of a node that is a convex leaf or a union of them, at
// any depth (a model's groups nest). Iterative: the tree is checked, so
// acyclic, but may be deep.
bool ConvexLeaves(const CsgTree& t, uint32_t node, std::vector<uint32_t>& out, std::vector<uint32_t>& stack) {
    stack.assign(1, node);
    while (!stack.empty()) {
        const CsgNode& n = t.nodes[stack.back()];
        stack.pop_back();
        if (n.op == CsgOp::Leaf) {
            if (!t.leaves[n.first].convex) return false;
            out.push_back(n.first);
            if (out.size() > kRouteSlots) return false;
            continue;
        }
        if (n.op != CsgOp::Union) return false;
        for (uint32_t k = n.count; k-- > 0;) stack.push_back(t.children[n.first + k]);
    }
    return true;
}

// Whether a checked tree has the robust path's form; fills the routing.
bool RobustForm(const CsgTree& t, Routing& r) {
    r.a.clear();
    r.b.clear();
    const CsgNode& root = t.nodes[t.root];
    bool ok;
    if (root.op == CsgOp::Difference) {
        ok = ConvexLeaves(t, t.children[root.first], r.a, r.stack);
        for (uint32_t k = 1; k < root.count && ok; ++k) ok = ConvexLeaves(t, t.children[root.first + k], r.b, r.stack);
    } else {
        ok = ConvexLeaves(t, t.root, r.a, r.stack);
    }
    return ok && r.a.size() + r.b.size() <= kRouteSlots && r.a.size() * r.b.size() <= kMostRobustPairs;
}

}  // namespace

CsgTreeStatus COMPILECSGTREE(const CsgTree& tree, std::string* why) {
    Routing& r = g_routing;
    const CsgTreeStatus shape = Prepare(tree, why);
    if (shape != CsgTreeStatus::Drawn) return shape;
    if (RobustForm(tree, r)) {
        r.solidsA.clear();
        r.solidsB.clear();
        size_t slot = 0;
        for (uint32_t l : r.a) g_routed[slot] = tree.leaves[l], r.solidsA.push_back({kRouteProcs[slot++], tree.leaves[l].box});
        for (uint32_t l : r.b) g_routed[slot] = tree.leaves[l], r.solidsB.push_back({kRouteProcs[slot++], tree.leaves[l].box});
        COMPILECSG(std::span<const CSGSOLID>(r.solidsA), std::span<const CSGSOLID>(r.solidsB), std::span<const CSGSOLID>(),
                   CsgPath::Robust);
        g_stats = {};
        g_stats.robust = true;
        return CsgTreeStatus::Drawn;
    }
    return Resolve(tree, why, true);
}

void SetCsgTreeRoom(const CsgTreeRoom& room) {
    g_room = room;
    g_room.distinctLeaves = std::clamp(room.distinctLeaves, 1, kMostDistinctLeaves);
    g_room.fragmentBytes = std::max<size_t>(room.fragmentBytes, 64);
    g_tree.nextCap = 0;
    g_tree.nextGroup = 0;
    g_tree.nextWindow = 1;
}

CsgTreeStats LastCsgTreeStats() { return g_stats; }

namespace csgbounds {

bool ResolveAsTree(std::span<const ORVANEPROCEDURE> A, std::span<const ORVANEPROCEDURE> B,
                   std::span<const CSGSOLID> boundsA, std::span<const CSGSOLID> boundsB) {
    if (A.empty()) return true;
    CsgTree& t = g_lists;
    t.leaves.clear();
    t.nodes.clear();
    t.children.clear();
    constexpr float kAll = 3.0e38f;
    const CSGBOX everywhere{-kAll, -kAll, -kAll, kAll, kAll, kAll};
    auto box = [&](std::span<const CSGSOLID> bounds, size_t i) { return i < bounds.size() ? bounds[i].BOX : everywhere; };
    // Leaves first: nodes 0 .. n-1 are A's, n .. n+m-1 B's.
    for (size_t i = 0; i < A.size(); ++i) CsgAddLeaf(t, CallProcedure, reinterpret_cast<uintptr_t>(A[i]), box(boundsA, i));
    for (size_t k = 0; k < B.size(); ++k) CsgAddLeaf(t, CallProcedure, reinterpret_cast<uintptr_t>(B[k]), box(boundsB, k));
    const uint32_t n = static_cast<uint32_t>(A.size()), m = static_cast<uint32_t>(B.size());
    uint32_t kept = 0;
    if (n > 1) {
        t.children.reserve(2 * (n + m) + 1);
        const uint32_t first = static_cast<uint32_t>(t.children.size());
        for (uint32_t i = 0; i < n; ++i) t.children.push_back(i);
        t.nodes.push_back({CsgOp::Union, first, n});
        kept = static_cast<uint32_t>(t.nodes.size() - 1);
    }
    t.root = kept;
    if (m > 0) {
        const uint32_t first = static_cast<uint32_t>(t.children.size());
        t.children.push_back(kept);
        for (uint32_t k = 0; k < m; ++k) t.children.push_back(n + k);
        t.nodes.push_back({CsgOp::Difference, first, m + 1});
        t.root = static_cast<uint32_t>(t.nodes.size() - 1);
    }
    return Prepare(t, nullptr) == CsgTreeStatus::Drawn && Resolve(t, nullptr, false) == CsgTreeStatus::Drawn;
}

}  // namespace csgbounds

}  // namespace orvane
