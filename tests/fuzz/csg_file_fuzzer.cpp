// libFuzzer target: the CSG-file reader on arbitrary text, and the model made
// of what it reads (no GL). A parse either fails with one positioned message
// and no tree, or gives a tree that keeps the reader's promises (every
// statement in one place, parents first, bounded counts and nesting) and
// that reads back the same when written out again. That tree then builds a
// model, with the sanitizers watching the tessellation's arithmetic (a
// file's numbers converted to counts, among others): either errors and no
// model, or a model whose indices all hold.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/openscad/csg_file.h"
#include "tools/openscad/csg_model.h"

using namespace orvane::openscad;

namespace {

void WriteScalar(const Value& v, std::string& out) {
    switch (v.kind) {
        case Value::Kind::Undef: out += "undef"; break;
        case Value::Kind::Bool: out += v.boolean ? "true" : "false"; break;
        case Value::Kind::Number: {
            char buf[64];
            out.append(buf, std::to_chars(buf, buf + sizeof buf, v.number).ptr);  // inf, -nan, ... too
            break;
        }
        case Value::Kind::String:
            out += '"';
            for (char c : v.text) {
                if (c == '"' || c == '\\') out += '\\';
                if (c == '\n') out += "\\n";
                else out += c;
            }
            out += '"';
            break;
        case Value::Kind::Vector: std::abort();
    }
}

// Both walks keep their own stacks, as a reader's caller should.
void WriteValue(const Value& root, std::string& out) {
    std::vector<std::pair<const Value*, size_t>> open;
    const Value* v = &root;
    for (;;) {
        if (v->kind == Value::Kind::Vector) {
            out += '[';
            open.push_back({v, 0});
        } else {
            WriteScalar(*v, out);
        }
        v = nullptr;
        while (!open.empty()) {
            auto& [vec, next] = open.back();
            if (next < vec->items.size()) {
                if (next) out += ", ";
                v = &vec->items[next++];
                break;
            }
            out += ']';
            open.pop_back();
        }
        if (!v) return;
    }
}

std::string Write(const CsgFile& f) {
    std::string out;
    auto head = [&](const Node& n) {
        out += n.name + "(";
        for (size_t i = 0; i < n.arguments.size(); ++i) {
            if (i) out += ", ";
            if (!n.arguments[i].name.empty()) out += n.arguments[i].name + " = ";
            WriteValue(n.arguments[i].value, out);
        }
        out += ')';
    };
    std::vector<std::pair<uint32_t, size_t>> open;  // a statement and its next child
    for (uint32_t r : f.roots) {
        // A leaf keeps no block: one more '{' could pass the nesting limit.
        head(f.nodes[r]);
        if (f.nodes[r].children.empty()) {
            out += ";\n";
            continue;
        }
        out += " {\n";
        open.push_back({r, 0});
        while (!open.empty()) {
            auto& [node, next] = open.back();
            if (next == f.nodes[node].children.size()) {
                out += "}\n";
                open.pop_back();
                continue;
            }
            const uint32_t c = f.nodes[node].children[next++];
            head(f.nodes[c]);
            if (f.nodes[c].children.empty()) {
                out += ";\n";
                continue;
            }
            out += " {\n";
            open.push_back({c, 0});
        }
    }
    return out;
}

bool SameScalar(const Value& a, const Value& b) {
    if (a.kind != b.kind || a.items.size() != b.items.size()) return false;
    switch (a.kind) {
        case Value::Kind::Bool: return a.boolean == b.boolean;
        case Value::Kind::Number:
            return std::isnan(a.number) ? std::isnan(b.number) && std::signbit(a.number) == std::signbit(b.number)
                                        : std::memcmp(&a.number, &b.number, sizeof a.number) == 0;
        case Value::Kind::String: return a.text == b.text;
        default: return true;
    }
}

bool SameValue(const Value& a, const Value& b) {
    std::vector<std::pair<const Value*, const Value*>> todo{{&a, &b}};
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        if (!SameScalar(*x, *y)) return false;
        for (size_t i = 0; i < x->items.size(); ++i) todo.push_back({&x->items[i], &y->items[i]});
    }
    return true;
}

int32_t VectorDepth(const Value& root) {
    int32_t most = 0;
    std::vector<std::pair<const Value*, int32_t>> todo{{&root, 0}};
    while (!todo.empty()) {
        const auto [v, depth] = todo.back();
        todo.pop_back();
        if (v->kind != Value::Kind::Vector) continue;
        if (depth + 1 > most) most = depth + 1;
        for (const Value& item : v->items) todo.push_back({&item, depth + 1});
    }
    return most;
}

void CheckTree(const CsgFile& f) {
    const size_t n = f.nodes.size();
    if (n > size_t(kMaxNodes)) std::abort();
    std::vector<int32_t> depth(n, -1);  // -1: not yet reached
    for (uint32_t r : f.roots) {
        if (r >= n || depth[r] != -1) std::abort();
        depth[r] = 1;
    }
    for (uint32_t i = 0; i < n; ++i) {
        const Node& node = f.nodes[i];
        if (depth[i] < 1 || depth[i] > kMaxNesting + 1) std::abort();  // parents come first
        if (node.name.empty() || node.line < 1 || node.column < 1) std::abort();
        for (uint32_t c : node.children) {
            if (c <= i || c >= n || depth[c] != -1) std::abort();
            depth[c] = depth[i] + 1;
        }
        for (const Argument& a : node.arguments) {
            if (a.line < node.line || a.column < 1) std::abort();
            if (VectorDepth(a.value) > kMaxVectorNesting) std::abort();
        }
    }
}

void CheckModel(const ModelBuild& b) {
    const Model& m = b.model;
    if (!b.ok() || m.empty) {
        if (!m.empty || !m.nodes.empty() || !m.leaves.empty()) std::abort();
        return;
    }
    if (m.root >= m.nodes.size()) std::abort();
    std::vector<int> uses(m.leaves.size(), 0);
    for (const ModelNode& node : m.nodes) {
        if (node.op == ModelOp::Leaf) {
            if (node.first >= m.leaves.size()) std::abort();
            ++uses[node.first];
        } else if (node.count < 2 || node.first > m.children.size() || node.count > m.children.size() - node.first) {
            std::abort();
        }
    }
    for (uint32_t c : m.children)
        if (c >= m.nodes.size()) std::abort();
    for (int u : uses)
        if (u != 1) std::abort();
    for (const ModelLeaf& leaf : m.leaves) {
        const size_t vertices = leaf.mesh.positions.size() / 3;
        if (leaf.mesh.positions.size() % 3 || leaf.mesh.triangles.empty() || leaf.mesh.triangles.size() % 3) std::abort();
        for (uint32_t i : leaf.mesh.triangles)
            if (i >= vertices) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const CsgFileParse p = ParseCsgFile(text, "fuzz.csg");
    if (!p.ok()) {
        if (p.errors.size() != 1 || !p.file.nodes.empty() || !p.file.roots.empty()) std::abort();
        if (p.errors[0].rfind("fuzz.csg:", 0) != 0) std::abort();
        int32_t line = 0, column = 0;
        const char* s = p.errors[0].data() + 9;
        const char* end = p.errors[0].data() + p.errors[0].size();
        auto r = std::from_chars(s, end, line);
        if (r.ec != std::errc() || r.ptr == end || *r.ptr != ':') std::abort();
        r = std::from_chars(r.ptr + 1, end, column);
        if (r.ec != std::errc() || line < 1 || column < 1) std::abort();
        if (std::string_view(r.ptr, size_t(end - r.ptr)).rfind(": ", 0) != 0) std::abort();
        return 0;
    }
    CheckTree(p.file);

    // Written out and read again, the tree is the same.
    const CsgFileParse again = ParseCsgFile(Write(p.file), "again.csg");
    if (!again.ok() || again.file.nodes.size() != p.file.nodes.size() || again.file.roots != p.file.roots)
        std::abort();
    for (size_t i = 0; i < p.file.nodes.size(); ++i) {
        const Node &a = p.file.nodes[i], &b = again.file.nodes[i];
        if (a.name != b.name || a.children != b.children || a.arguments.size() != b.arguments.size()) std::abort();
        for (size_t k = 0; k < a.arguments.size(); ++k) {
            if (a.arguments[k].name != b.arguments[k].name) std::abort();
            if (!SameValue(a.arguments[k].value, b.arguments[k].value)) std::abort();
        }
    }

    // Small limits keep any input's model within the run's memory and time
    // (the ear clipping of a cap is quadratic in its points).
    CheckModel(BuildModel(p.file, "fuzz.csg", ModelLimits{.primitiveVertices = 2e4, .modelVertices = 2e5}));
    return 0;
}
