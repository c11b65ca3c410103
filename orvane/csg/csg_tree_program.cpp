// The tree's program: a CSG tree (csg_tree.h) compiled into the postfix code
// the resolve shader runs, rewritten over counters so that a pixel keeps a
// winding per counter rather than per leaf, and written out as a GLSL
// expression for small trees. No GL here.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "orvane/csg/csg_tree_internal.h"

namespace orvane::csgtree {

namespace {

// Expanding a DAG into a program can grow without bound; this many
// instructions is far beyond any real model.
constexpr size_t kMostInstructions = size_t{1} << 22;

// The walk's scratch, kept to spare the allocations every frame.
struct WalkStep {
    uint32_t node, next;
};
struct Walk {
    std::vector<WalkStep> path;
    std::vector<char> onPath;
};
Walk g_walk;

}  // namespace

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

namespace {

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

}  // namespace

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

namespace {

// Operations over at least this many leaf children test them through a mask.
constexpr size_t kMaskedLeaves = 8;

}  // namespace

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

}  // namespace orvane::csgtree
