// The model of CSG files: tessellation against OpenSCAD 2021.01's own STL
// exports (fixtures/model-*.scad, exported by make_fixtures.sh), the counts
// OpenSCAD picks as measured with it, the tree the boolean and modifier nodes
// make, colours, and every leaf a closed surface facing out.
#include "csg_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace orvane::openscad {
namespace {

// Tests the CSG model builder: CSG text or a fixture file is parsed, BuildModel turns it into a
// Model of nodes, child index lists and leaf meshes, and the results are checked against fixture
// STL exports, measured counts and expected tree strings. The helpers supply the measurements:
// Volume sums signed tetrahedra, ClosureProblem pairs directed edges, and Shape prints the node
// tree as a compact string. Parameterised suites cover tessellation and tree shape with warnings
// and errors. Plain tests cover fragment, slice and segment counts, primitive solidity,
// non-closing polyhedra, vertex limits, 2D transforms, colours, even-odd polygons, deep nesting
// and malformed input.
constexpr double kPi = 3.14159265358979323846;

struct P3 {
    double x = 0, y = 0, z = 0;
};

// Joins the OPENSCAD_FIXTURES directory with a file name such as "model-cone.stl".
std::string Fixture(const std::string& name) { return std::string(OPENSCAD_FIXTURES) + "/" + name; }

// ASCII STL: triangles as written (OpenSCAD prints six significant digits).
std::vector<std::array<P3, 3>> ReadStl(const std::string& path) {
    std::ifstream in(path);
    // EXPECT rather than ASSERT, because the function returns a value; a file that will not open
    // yields an empty list, which the caller's ASSERT_FALSE(stl.empty()) then stops on.
    EXPECT_TRUE(in.good()) << path;
    std::vector<std::array<P3, 3>> tris;
    std::array<P3, 3> cur;
    int n = 0;
    std::string word;
    // Every word but "vertex" is skipped, so normals, "outer loop" and solid names are ignored.
    // Each three vertices in file order make one triangle, and a trailing group of fewer than
    // three is dropped.
    while (in >> word) {
        if (word != "vertex") continue;
        in >> cur[static_cast<size_t>(n)].x >> cur[static_cast<size_t>(n)].y >> cur[static_cast<size_t>(n)].z;
        if (++n == 3) {
            tris.push_back(cur);
            n = 0;
        }
    }
    return tris;
}

// Positions are packed x, y, z triples, so vertex i starts at index 3 * i.
P3 Vertex(const Mesh& m, uint32_t i) {
    return {m.positions[3 * i], m.positions[3 * i + 1], m.positions[3 * i + 2]};
}

// The determinant with rows a, b, c, that is a · (b × c), is six times the signed volume of the
// tetrahedron spanned by the origin and the three points.
double Det(P3 a, P3 b, P3 c) {
    return a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
}

// Sums one origin-based tetrahedron per index triple. On a closed surface the contributions from
// the origin's position cancel, and the sign is positive when triangles wind counter-clockwise
// seen from outside. A unit cube gives 1.
double Volume(const Mesh& m) {
    double v = 0;
    for (size_t t = 0; t < m.triangles.size(); t += 3)
        v += Det(Vertex(m, m.triangles[t]), Vertex(m, m.triangles[t + 1]), Vertex(m, m.triangles[t + 2]));
    return v / 6;
}

// "" when every directed edge is used once and its reverse once; else what is wrong.
std::string ClosureProblem(const Mesh& m) {
    // An empty mesh is reported as a problem so that a leaf with no triangles fails rather than
    // passing with no edges to check.
    if (m.triangles.empty()) return "no triangles";
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    for (size_t t = 0; t < m.triangles.size(); t += 3) {
        // (k + 1) % 3 wraps the third edge from the last vertex back to the first.
        for (int k = 0; k < 3; ++k) ++edges[{m.triangles[t + k], m.triangles[t + (k + 1) % 3]}];
    }
    for (const auto& [e, n] : edges) {
        const auto back = edges.find({e.second, e.first});
        // Two consistently wound neighbours use a shared edge once in each direction. A count of 2
        // means a duplicated or flipped face, and a missing reverse means a hole. Only the first
        // offending edge in map order is reported.
        if (n != 1 || back == edges.end() || back->second != 1) {
            return "edge " + std::to_string(e.first) + "-" + std::to_string(e.second) + " used " + std::to_string(n) +
                   " times, its reverse " + std::to_string(back == edges.end() ? 0 : back->second);
        }
    }
    return "";
}

// Every leaf closed and facing out (positive volume).
void ExpectSolidLeaves(const Model& m, const std::string& what) {
    for (size_t i = 0; i < m.leaves.size(); ++i) {
        EXPECT_EQ(ClosureProblem(m.leaves[i].mesh), "") << what << ", leaf " << i;
        // Closure alone cannot tell inside-out from outward, because reversing every triangle
        // still pairs every edge. The sign of the volume can.
        EXPECT_GT(Volume(m.leaves[i].mesh), 0) << what << ", leaf " << i;
    }
}

ModelBuild BuildText(const std::string& text) {
    // The name "t.csg" becomes the prefix of every warning and error the tree tests expect, as in
    // "t.csg:1: ...".
    const CsgFileParse parse = ParseCsgFile(text, "t.csg");
    // The message checks errors for emptiness before reading errors[0]. The build still runs, so
    // callers see its result either way.
    EXPECT_TRUE(parse.ok()) << (parse.errors.empty() ? "" : parse.errors[0]) << "\n" << text;
    return BuildModel(parse.file, "t.csg");
}

// The tree as text: L<line>[c] for a leaf (c: convex), U/D/I(...) for operations.
std::string Shape(const Model& m, uint32_t node) {
    // A leaf node's first indexes leaves. An operation node's first and count pick a run of
    // m.children, which holds node indices and is printed recursively, for example
    // "U(L1c,U(L3c,L4c))".
    const ModelNode& n = m.nodes[node];
    if (n.op == ModelOp::Leaf) {
        const ModelLeaf& leaf = m.leaves[n.first];
        return "L" + std::to_string(leaf.line) + (leaf.convex ? "c" : "");
    }
    // Any operation that is neither Leaf, Union nor Difference prints as "I(".
    std::string s = n.op == ModelOp::Union ? "U(" : n.op == ModelOp::Difference ? "D(" : "I(";
    for (uint32_t k = 0; k < n.count; ++k) s += (k ? "," : "") + Shape(m, m.children[n.first + k]);
    return s + ")";
}
// An empty model prints "", which TreeCase uses to mean that nothing is built.
std::string Shape(const Model& m) { return m.empty ? "" : Shape(m, m.root); }

// ---------------------------------------------------------------------------
// Tessellation against OpenSCAD's exports.

struct FixtureCase {
    const char* name;
    bool walls;  // also compare the slanted edges: which diagonal each side quad was split along
};

// Lets gtest name a failing case by its fixture name instead of dumping its bytes.
void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.name; }

class TessellationFixture : public testing::TestWithParam<FixtureCase> {};

TEST_P(TessellationFixture, MatchesOpenScadExport) {
    const std::string name = GetParam().name;
    const CsgFileParse parse = ReadCsgFile(Fixture(name + ".csg"));
    ASSERT_TRUE(parse.ok()) << parse.errors[0];
    const ModelBuild build = BuildModel(parse.file, name + ".csg");
    ASSERT_TRUE(build.ok()) << build.errors[0];
    // gtest evaluates the streamed message only when the check fails. warnings[0] is therefore
    // read only when a warning exists; the same holds at the other checks that stream element 0.
    EXPECT_TRUE(build.warnings.empty()) << build.warnings[0];
    ASSERT_FALSE(build.model.empty);
    ExpectSolidLeaves(build.model, name);
    Mesh mesh;  // the leaves together (the fixtures' leaves lie apart, as in the export)
    for (const ModelLeaf& leaf : build.model.leaves) {
        // Each leaf's indices are shifted by the number of vertices already merged. A leaf
        // following an 8-vertex mesh starts at 8.
        const auto base = static_cast<uint32_t>(mesh.positions.size() / 3);
        mesh.positions.insert(mesh.positions.end(), leaf.mesh.positions.begin(), leaf.mesh.positions.end());
        for (const uint32_t i : leaf.mesh.triangles) mesh.triangles.push_back(base + i);
    }

    const auto stl = ReadStl(Fixture(name + ".stl"));
    ASSERT_FALSE(stl.empty());
    std::vector<P3> ref;  // the export's distinct vertices
    // The STL repeats a vertex once for each triangle that uses it, so only exactly equal points
    // are merged into one reference vertex, by a linear scan.
    for (const auto& t : stl) {
        for (const P3& p : t) {
            if (std::none_of(ref.begin(), ref.end(), [&](P3 q) { return q.x == p.x && q.y == p.y && q.z == p.z; }))
                ref.push_back(p);
        }
    }
    double extent = 0;
    // extent is the largest absolute coordinate and sets the absolute part of the tolerance.
    for (const P3& p : ref) extent = std::max({extent, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    // 1e-6 of the model's size, plus the rounding of the STL's six significant digits.
    auto same = [&](P3 mine, P3 theirs) {
        // For extent 10 and an exported coordinate 2.5, the allowance is 1e-5 + 5.0001e-6 × 2.5 ≈
        // 2.25e-5. The relative term covers half a unit in the sixth significant digit.
        auto close = [&](double a, double b) { return std::fabs(a - b) <= 1e-6 * extent + 5.0001e-6 * std::fabs(b); };
        return close(mine.x, theirs.x) && close(mine.y, theirs.y) && close(mine.z, theirs.z);
    };
    std::vector<int> match(mesh.positions.size() / 3, -1);
    for (uint32_t i = 0; i < match.size(); ++i) {
        const P3 p = Vertex(mesh, i);
        for (size_t j = 0; j < ref.size(); ++j) {
            // There is no break, so if several reference vertices are close enough, the last one
            // wins.
            if (same(p, ref[j])) match[i] = static_cast<int>(j);
        }
        EXPECT_GE(match[i], 0) << name << ": vertex " << p.x << " " << p.y << " " << p.z << " is not in the export";
    }
    // Checked both ways: every built vertex must lie in the export, and every exported vertex must
    // be hit by some built vertex.
    for (size_t j = 0; j < ref.size(); ++j) {
        EXPECT_TRUE(std::find(match.begin(), match.end(), static_cast<int>(j)) != match.end())
            << name << ": exported vertex " << ref[j].x << " " << ref[j].y << " " << ref[j].z << " is missing";
    }

    // The same solid: volumes agree (a side quad split the other way changes it).
    double stlVolume = 0;
    // The same determinant sum over the STL triangles. A positive result shows that the export
    // itself faces out.
    for (const auto& t : stl) stlVolume += Det(t[0], t[1], t[2]) / 6;
    EXPECT_GT(stlVolume, 0);
    // The tolerance is relative, 1e-4 of the export's volume.
    EXPECT_NEAR(Volume(mesh), stlVolume, 1e-4 * stlVolume) << name;

    if (GetParam().walls) {
        // Exact comparison is enough here, because t's points are the very values stored in ref.
        auto index = [&](P3 p) {
            for (size_t j = 0; j < ref.size(); ++j) {
                if (ref[j].x == p.x && ref[j].y == p.y && ref[j].z == p.z) return static_cast<int>(j);
            }
            return -1;
        };
        // Keeps only edges whose ends differ in z. Each is stored as a sorted pair of export
        // indices, so direction does not matter, and unmatched (-1) ends are ignored.
        auto slanted = [&](int a, int b, std::set<std::pair<int, int>>& out) {
            if (a >= 0 && b >= 0 && ref[static_cast<size_t>(a)].z != ref[static_cast<size_t>(b)].z)
                out.insert({std::min(a, b), std::max(a, b)});
        };
        std::set<std::pair<int, int>> theirs, mine;
        for (const auto& t : stl) {
            for (int k = 0; k < 3; ++k) slanted(index(t[static_cast<size_t>(k)]), index(t[static_cast<size_t>((k + 1) % 3)]), theirs);
        }
        for (size_t t = 0; t < mesh.triangles.size(); t += 3) {
            for (int k = 0; k < 3; ++k)
                slanted(match[mesh.triangles[t + static_cast<size_t>(k)]], match[mesh.triangles[t + (k + 1) % 3]], mine);
        }
        EXPECT_EQ(mine, theirs) << name << ": the side quads are split along other diagonals";
    }
}

// The test name drops the 6-character "model-" prefix and turns hyphens into underscores, since
// gtest names allow only letters, digits and underscores. "model-twist-tie-negative" becomes
// "twist_tie_negative".
INSTANTIATE_TEST_SUITE_P(
    OpenScad, TessellationFixture,
    testing::Values(FixtureCase{"model-sphere-fn5", false}, FixtureCase{"model-sphere-fa", false},
                    FixtureCase{"model-sphere-fs", false}, FixtureCase{"model-cylinder", false},
                    FixtureCase{"model-cone", false}, FixtureCase{"model-circle-extrude", false},
                    FixtureCase{"model-polygon-hole", false}, FixtureCase{"model-polygon-grid", false},
                    FixtureCase{"model-union-grid", false}, FixtureCase{"model-twist-scale", true},
                    FixtureCase{"model-twist-fn", true}, FixtureCase{"model-twist-tie", true},
                    FixtureCase{"model-twist-tie-negative", true}, FixtureCase{"model-rotate-part", false},
                    FixtureCase{"model-rotate-axis", false}),
    [](const testing::TestParamInfo<FixtureCase>& info) {
        std::string s = std::string(info.param.name).substr(6);
        std::replace(s.begin(), s.end(), '-', '_');
        return s;
    });

// The counts OpenSCAD 2021.01 picks, each measured by exporting the primitive.
TEST(CsgModelCounts, FragmentsSlicesAndSegmentsAsOpenScad) {
    // Fields follow Fragments' argument order: radius, $fn, $fs, $fa, then the expected count.
    struct F {
        double r, fn, fs, fa;
        int want;
    };
    // The cases include a near-zero radius, fractional, small and negative $fn, and zero $fs or
    // $fa. The expected values come from exports, not from a formula.
    for (const F& c : {F{1e-7, 0, 2, 12, 3}, F{1, 0, 2, 12, 5}, F{2, 0, 2, 12, 7}, F{10, 0, 2, 12, 30},
                       F{1, 4.5, 2, 12, 4}, F{1, 2, 2, 12, 3}, F{1, -3, 2, 12, 5}, F{1, 0, 0, 0.5, 629},
                       F{1, 0, 1, 0, 7}}) {
        EXPECT_EQ(Fragments(c.r, c.fn, c.fs, c.fa), c.want) << c.r << " " << c.fn << " " << c.fs << " " << c.fa;
    }
    struct S {
        const char* what;
        // Fields follow LinearExtrudeSlices' argument order, after the label what.
        double h, twist, sx, sy, maxR, maxDelta, fn, fs, fa;
        int want;
    };
    for (const S& c : {
             S{"circle(10), twist 90: 90 / $fa", 5, 90, 1, 1, 10, 0, 0, 2, 12, 8},
             S{"square(0.1), twist 720: three a turn", 5, 720, 1, 1, std::sqrt(0.02), 0, 0, 2, 12, 6},
             S{"circle(3), twist -200, $fs 1: the helix", 5, -200, 1, 1, 3, 0, 0, 1, 5, 12},
             S{"a point's twist", 5, 3600, 1, 1, 1e-7, 0, 0, 2, 12, 30},
             S{"$fn 4.5, a turn", 5, 360, 1, 1, 1, 0, 4.5, 2, 12, 5},
             S{"scale 0.5, 10 turns", 0.001, 3600, 0.5, 0.5, 1, 0.5, 0, 0.1, 0.01, 472},
             S{"scale 2 counts as 0.5", 0.001, 3600, 2, 2, 1, 1, 0, 0.1, 0.01, 472},
             S{"scale 0", 0.001, 3600, 0, 0, 1, 1, 0, 0.1, 0.01, 315},
             S{"scale 1", 0.001, 3600, 1, 1, 1, 0, 0, 0.1, 0.01, 629},
             S{"uneven scale counts as 1", 0.001, 3600, 1, 2, 1, 1, 0, 0.1, 0.01, 629},
             S{"scale 0.01, tall", 3, 200, 0.01, 0.01, 4, 3.96, 0, 0.3, 3, 30},
             S{"scale 0.3, tall", 3, 200, 0.3, 0.3, 4, 2.8, 0, 0.3, 3, 34},
             S{"uneven scale, no twist", 10, 0, 1, 1.01, std::sqrt(2), 0.01, 0, 2, 12, 6},
             S{"uneven scale, no twist, $fn", 10, 0, 1, 1.01, std::sqrt(2), 0.01, 3, 2, 12, 3},
             S{"uneven scale moving nothing", 9, 0, 1, 1.0000001, std::sqrt(2), 1e-7, 0, 2, 12, 1},
             S{"uneven scale, far from the axis", 1, 0, 0, 1, std::sqrt(122), 11, 0, 2, 12, 6},
             S{"even scale, no twist", 10, 0, 0.5, 0.5, 1, 0.5, 0, 2, 12, 1},
         }) {
        EXPECT_EQ(LinearExtrudeSlices(c.h, c.twist, c.sx, c.sy, c.maxR, c.maxDelta, c.fn, c.fs, c.fa), c.want)
            << c.what;
    }
    struct R {
        // Fields follow RotateExtrudeSegments' argument order: maxX, angle, $fn, $fs, $fa.
        double maxX, angle, fn, fs, fa;
        int want;
    };
    // The cases at angle 107 and 108 with $fn 10 straddle a change from 2 to 3 segments; a
    // negative angle still gives 1.
    for (const R& c : {R{5.5, 180, 0, 2, 12, 9}, R{6, 90, 0, 2, 12, 4}, R{6, 360, 0, 2, 12, 19}, R{6, 107, 10, 2, 12, 2},
                       R{6, 108, 10, 2, 12, 3}, R{6, 400, 10, 2, 12, 10}, R{6, -1, 10, 2, 12, 1},
                       R{0.6, 180, 0, 2, 12, 2}}) {
        EXPECT_EQ(RotateExtrudeSegments(c.maxX, c.angle, c.fn, c.fs, c.fa), c.want) << c.maxX << " " << c.angle;
    }
}

// Every primitive closed and facing out, over the resolutions that make odd
// shapes (two rings, three fragments, cones either way up).
TEST(CsgModelPrimitives, ClosedAndFacingOutAtEveryResolution) {
    // $fn 0 leaves the count to $fs 2 and $fa 12. The radii include a near-point, 1e-7.
    for (const double fn : {3.0, 4.0, 5.0, 6.0, 7.0, 0.0}) {
        for (const double r : {1e-7, 0.5, 3.0}) {
            const std::string what = "fn " + std::to_string(fn) + " r " + std::to_string(r);
            const Mesh sphere = SphereMesh(r, fn, 2, 12);
            EXPECT_EQ(ClosureProblem(sphere), "") << "sphere " << what;
            EXPECT_GT(Volume(sphere), 0) << "sphere " << what;
            // Bounds the volume above by that of the ball of radius r, catching a mesh that is
            // oversized or doubled.
            EXPECT_LT(Volume(sphere), 4.0 / 3.0 * kPi * r * r * r) << "sphere " << what;
            // Straight, narrowing to a point at the top, starting from a point at the bottom, and
            // a frustum.
            for (const auto& [r1, r2] : {std::pair{r, r}, std::pair{r, 0.0}, std::pair{0.0, r}, std::pair{r, r / 2}}) {
                // The boolean argument is true only when fn is 5, so both of its values are
                // exercised.
                const Mesh c = CylinderMesh(2, r1, r2, fn == 5, fn, 2, 12);
                EXPECT_EQ(ClosureProblem(c), "") << "cylinder " << what << " " << r1 << " " << r2;
                EXPECT_GT(Volume(c), 0) << "cylinder " << what << " " << r1 << " " << r2;
            }
        }
    }
    // A 1 × 2 × 3 box with the flag set; its volume must be 6.
    const Mesh cube = CubeMesh(1, 2, 3, true);
    EXPECT_EQ(ClosureProblem(cube), "");
    EXPECT_NEAR(Volume(cube), 6, 1e-6);
}

// ---------------------------------------------------------------------------
// The tree.

struct TreeCase {
    const char* name;
    std::string csg;
    const char* shape;                   // "" for an empty model
    std::vector<std::string> warnings;   // each the start of one warning, all of them in order
    const char* error;                   // the start of the first error, or nullptr
};

void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

class TreeShape : public testing::TestWithParam<TreeCase> {};

TEST_P(TreeShape, BuildsTheTree) {
    const TreeCase& c = GetParam();
    const ModelBuild b = BuildText(c.csg);
    // On an error, the build must produce no model at all, not even partial nodes.
    if (c.error) {
        ASSERT_FALSE(b.errors.empty());
        // rfind(prefix, 0) == 0 is a starts-with test.
        EXPECT_EQ(b.errors[0].rfind(c.error, 0), 0u) << b.errors[0];
        EXPECT_TRUE(b.model.empty);
        EXPECT_TRUE(b.model.nodes.empty());
        return;
    }
    EXPECT_TRUE(b.ok()) << b.errors[0];
    // The counts must match before the prefixes are compared, so an extra or missing warning
    // fails.
    ASSERT_EQ(b.warnings.size(), c.warnings.size()) << (b.warnings.empty() ? "" : b.warnings[0]);
    for (size_t i = 0; i < c.warnings.size(); ++i) EXPECT_EQ(b.warnings[i].rfind(c.warnings[i], 0), 0u) << b.warnings[i];
    EXPECT_EQ(Shape(b.model), c.shape);
    // The model is empty exactly when the expected shape string is "".
    EXPECT_EQ(b.model.empty, std::string(c.shape).empty());
    if (b.model.empty) {
        EXPECT_TRUE(b.model.nodes.empty() && b.model.leaves.empty());
    }
    ExpectSolidLeaves(b.model, c.name);
    // Every leaf reached from the root, once.
    std::vector<int> seen(b.model.leaves.size(), 0);
    // Scans every node in the array, not a walk from the root, and counts how many leaf nodes
    // point at each leaf.
    for (const ModelNode& n : b.model.nodes) {
        if (n.op == ModelOp::Leaf) ++seen[n.first];
    }
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));
}

// Negates x, which is a mirror that reverses winding. The cases using it check that leaves still
// face out afterwards.
const char* const kMirrorX = "multmatrix([[-1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]])";

INSTANTIATE_TEST_SUITE_P(
    Nodes, TreeShape,
    testing::Values(
        TreeCase{"difference_minus_the_rest", "difference() {\n cube(1);\n group();\n sphere(1);\n cylinder(h = 1, r1 = 1, r2 = 1);\n}", "D(L2c,L4c,L5c)", {}, nullptr},
        TreeCase{"difference_empty_first", "difference() {\n cube(size = [0, 1, 1]);\n sphere(r = 1);\n}", "", {"t.csg:2: cube: "}, nullptr},
        TreeCase{"difference_empty_group_first", "difference() {\n group();\n sphere(r = 1);\n}", "", {}, nullptr},
        TreeCase{"difference_nothing_to_take", "difference() {\n cube(1);\n group();\n}", "L2c", {}, nullptr},
        TreeCase{"intersection_empty_child", "intersection() {\n cube(1);\n group() {\n }\n}", "", {}, nullptr},
        TreeCase{"intersection", "intersection() {\n cube(1);\n render() {\n  sphere(1);\n }\n}", "I(L2c,L4c)", {}, nullptr},
        TreeCase{"union_of_nothing", "union() {\n group();\n}\ngroup();", "", {}, nullptr},
        TreeCase{"top_level_is_a_union", "cube(1);\nunion() {\n sphere(1);\n cube(2);\n}", "U(L1c,U(L3c,L4c))", {}, nullptr},
        TreeCase{"single_children_fold", "group() {\n color([1, 0, 0, 1]) {\n  union() {\n   cube(1);\n  }\n }\n}", "L4c", {}, nullptr},
        TreeCase{"unknown_nodes", "union() {\n cube(1);\n hull() {\n  sphere(1);\n }\n frobnicate(3);\n}", "L2c", {"t.csg:3: hull() is not supported", "t.csg:6: frobnicate() is not supported"}, nullptr},
        TreeCase{"text_and_import", "text(text = \"hi\", size = 10);\nimport(file = \"a.stl\");", "", {"t.csg:1: text() is not supported", "t.csg:2: import() is not supported"}, nullptr},
        TreeCase{"flat_among_solids", "square(1);\ncube(1);", "L2c", {"t.csg:1: square: a 2D object among 3D ones"}, nullptr},
        TreeCase{"solid_in_extrusion", "linear_extrude(height = 1) {\n square(1);\n cube(1);\n}", "L2", {"t.csg:3: cube: a 3D object among 2D ones"}, nullptr},
        TreeCase{"extruded_2d_tree", "linear_extrude(height = 2, twist = 30) {\n difference() {\n  square(4);\n  circle(1);\n  intersection() {\n   square(2);\n   circle(2);\n  }\n }\n}", "D(L3,L4,I(L6,L7))", {}, nullptr},
        TreeCase{"rotated_2d_tree", "rotate_extrude(angle = 90) {\n union() {\n  multmatrix([[1, 0, 0, 2], [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]]) {\n   square(1);\n  }\n  polygon(points = [[1, 0], [2, 3], [1, 3]]);\n }\n}", "U(L4,L6)", {}, nullptr},
        TreeCase{"rotate_across_the_axis", "rotate_extrude() {\n square(2, center = true);\n}", "", {"t.csg:1: rotate_extrude: the shape has points on both sides"}, nullptr},
        TreeCase{"rotate_cut_across_the_axis", "rotate_extrude($fn = 8) {\n difference() {\n  square(2);\n  square(1, center = true);\n }\n}", "D(L3,L4)", {}, nullptr},
        TreeCase{"degenerate_sizes", "sphere(r = 0);\ncylinder(h = -1, r1 = 1, r2 = 1);\npolyhedron(points = [], faces = []);\nlinear_extrude(height = 0) {\n square(1);\n}\nlinear_extrude(height = 1) {\n circle(r = -1);\n}", "",
                 {"t.csg:1: sphere: ", "t.csg:2: cylinder: ", "t.csg:3: polyhedron: ", "t.csg:4: linear_extrude: ", "t.csg:8: circle: "}, nullptr},
        TreeCase{"mirrored_solid", std::string(kMirrorX) + " {\n cylinder(h = 2, r1 = 1, r2 = 0.5, $fn = 6);\n polyhedron(points = [[0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]], faces = [[0, 1, 2], [0, 3, 1], [0, 2, 3], [1, 3, 2]]);\n}", "U(L2c,L3)", {}, nullptr},
        TreeCase{"mirrored_2d", std::string("linear_extrude(height = 1, twist = 45) {\n ") + kMirrorX + " {\n  polygon(points = [[0, 0], [2, 0], [1, 1]]);\n }\n}", "L3", {}, nullptr},
        TreeCase{"polyhedron_inside_out", "polyhedron(points = [[0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]], faces = [[2, 1, 0], [1, 3, 0], [3, 2, 0], [2, 3, 1]]);", "L1", {"t.csg:1: polyhedron: the faces run counter-clockwise"}, nullptr},
        TreeCase{"polyhedron_quads", "polyhedron(points = [[0, 0, 0], [2, 0, 0], [2, 2, 0], [0, 2, 0], [0, 0, 1], [2, 0, 1], [2, 2, 1], [0, 2, 1]], faces = [[0, 1, 2, 3], [4, 7, 6, 5], [0, 4, 5, 1], [1, 5, 6, 2], [2, 6, 7, 3], [3, 7, 4, 0]]);", "L1", {}, nullptr},
        TreeCase{"flattening_matrix", "multmatrix([[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 0, 0], [0, 0, 0, 1]]) {\n cube(1);\n}", "", {"t.csg:1: multmatrix: "}, nullptr},
        TreeCase{"wrong_kind_size", "cube(size = \"a\");", "", {}, "t.csg:1: cube: argument 'size'"},
        TreeCase{"wrong_kind_matrix", "sphere(1);\nmultmatrix(m = 3) {\n cube(1);\n}", "", {}, "t.csg:2: multmatrix: argument 'm'"},
        TreeCase{"wrong_kind_points", "linear_extrude(height = 1) {\n polygon(points = [[0, 0], [1, \"x\"], [0, 1]]);\n}", "", {}, "t.csg:2: polygon: argument 'points'"}),
    [](const testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.name); });

// The drawing counts crossings with their direction, so a polyhedron whose
// surface does not close is warned of (and kept): every edge must meet its
// reverse exactly once.
TEST(CsgModelTree, PolyhedraThatDoNotCloseAreWarnedOf) {
    // The eight corners of a 2 × 2 × 1 box.
    const std::string points = "points = [[0, 0, 0], [2, 0, 0], [2, 2, 0], [0, 2, 0], [0, 0, 1], [2, 0, 1], [2, 2, 1], [0, 2, 1]]";
    struct P {
        const char* what;
        const char* faces;
        bool closed;
    };
    for (const P& c : {
             // Without the top, the top's edges have no reverse. With the bottom twice, the
             // bottom's edges are used twice in one direction.
             P{"a box", "[[0, 1, 2, 3], [4, 7, 6, 5], [0, 4, 5, 1], [1, 5, 6, 2], [2, 6, 7, 3], [3, 7, 4, 0]]", true},
             P{"a box without its top", "[[0, 1, 2, 3], [0, 4, 5, 1], [1, 5, 6, 2], [2, 6, 7, 3], [3, 7, 4, 0]]", false},
             P{"a box with its bottom twice", "[[0, 1, 2, 3], [0, 1, 2, 3], [4, 7, 6, 5], [0, 4, 5, 1], [1, 5, 6, 2], [2, 6, 7, 3], [3, 7, 4, 0]]", false},
         }) {
        const ModelBuild b = BuildText("polyhedron(" + points + ", faces = " + c.faces + ");");
        // An unclosed polyhedron is still kept as a leaf, whatever the warnings say.
        ASSERT_EQ(b.model.leaves.size(), 1u) << c.what;
        if (c.closed) {
            EXPECT_TRUE(b.warnings.empty()) << c.what << ": " << b.warnings[0];
        } else {
            EXPECT_EQ(b.warnings, std::vector<std::string>{"t.csg:1: polyhedron: the surface is not closed; it may draw wrongly"})
                << c.what;
        }
    }
}

// ---------------------------------------------------------------------------
// Limits.

// The vertex limit counts each primitive's vertices as it will make them (a
// sphere's rings times its fragments; an extrusion's points times its slices
// or segments, plus one): at the count it is built, one under and it is left
// out with a warning. Small limits keep the test small even where a count is
// wrong.
TEST(CsgModelLimits, EachPrimitiveIsCountedWhole) {
    struct C {
        const char* csg;
        double vertices;
    };
    for (const C& c : {
             // Each vertices value is the exact count that must fit. For the rotate_extrude
             // square, 4 points × (10 segments + 1) = 44.
             C{"sphere(r = 1, $fn = 40);", 40 * 20},
             C{"sphere(r = 1, $fn = 7);", 7 * 4},
             C{"cylinder(h = 1, r = 1, $fn = 30);", 2 * 30},
             C{"linear_extrude(height = 1, twist = 90, $fn = 8) {\n square(1);\n}", 4 * 3},
             C{"linear_extrude(height = 1) {\n circle(r = 1, $fn = 12);\n}", 12 * 2},
             C{"rotate_extrude($fn = 10) {\n multmatrix([[1, 0, 0, 1], [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]]) {\n  square(1);\n }\n}", 4 * 11},
         }) {
        const CsgFileParse parse = ParseCsgFile(c.csg, "t.csg");
        ASSERT_TRUE(parse.ok()) << c.csg;
        // Designated initialisers leave the other limits at their defaults.
        const ModelBuild fits = BuildModel(parse.file, "t.csg", ModelLimits{.primitiveVertices = c.vertices});
        EXPECT_TRUE(fits.warnings.empty()) << c.csg << ": " << fits.warnings[0];
        ASSERT_EQ(fits.model.leaves.size(), 1u) << c.csg;
        EXPECT_LE(fits.model.leaves[0].mesh.positions.size() / 3, c.vertices) << c.csg;
        const ModelBuild over = BuildModel(parse.file, "t.csg", ModelLimits{.primitiveVertices = c.vertices - 1});
        EXPECT_TRUE(over.model.empty) << c.csg;
        // The primitive's name is the text before the first "(", such as "linear_extrude", and it
        // starts the expected warning.
        const std::string name = std::string(c.csg).substr(0, std::string(c.csg).find('('));
        // int() prints the limit without a fractional part, as the message does.
        EXPECT_EQ(over.warnings, std::vector<std::string>{"t.csg:1: " + name + ": more than " +
                                                          std::to_string(int(c.vertices - 1)) + " vertices; left out"})
            << c.csg;
    }
    // The model's own limit: a sphere that would take the leaves past it is left out.
    const CsgFileParse two = ParseCsgFile("sphere(r = 1, $fn = 40);\nsphere(r = 2, $fn = 40);", "t.csg");
    ASSERT_TRUE(two.ok());
    EXPECT_EQ(BuildModel(two.file, "t.csg", ModelLimits{.modelVertices = 1600}).model.leaves.size(), 2u);
    const ModelBuild one = BuildModel(two.file, "t.csg", ModelLimits{.modelVertices = 1599});
    EXPECT_EQ(one.model.leaves.size(), 1u);
    EXPECT_EQ(one.warnings, std::vector<std::string>{"t.csg:2: sphere: the model would have more than 1599 vertices; left out"});
}

// A twist, $fn or height can ask for more slices than an int holds: the
// count is checked against the vertex limit before it is converted, and
// refused like any count past it (not wrapped round to a few slices).
TEST(CsgModelLimits, SliceCountsPastAnyIntAreRefused) {
    // BuildText uses the default limits. The expected text shows that the default vertex limit is
    // 20000000.
    for (const char* extrude : {
             "linear_extrude(height = 1, twist = 1e12)",
             "linear_extrude(height = 1, twist = 3600, $fn = 1e9)",
             "linear_extrude(height = 1, twist = 1e300, $fa = 0.01, $fs = 0.01)",
             "linear_extrude(height = 1, scale = [1, 2], $fn = 1e300)",
             "linear_extrude(height = 1e300, scale = [1, 2])",
         }) {
        const ModelBuild b = BuildText(std::string(extrude) + " {\n square(1);\n}");
        // Refusing an oversized primitive is a warning, not an error, so the build stays ok.
        EXPECT_TRUE(b.ok()) << extrude;
        EXPECT_TRUE(b.model.empty) << extrude;
        EXPECT_EQ(b.warnings, std::vector<std::string>{"t.csg:1: linear_extrude: more than 20000000 vertices; left out"})
            << extrude;
    }
}

TEST(CsgModelTree, TwoDTransformAppliedBeforeExtruding) {
    // Traced: square x 0..1 is scaled to 0..2, moved to 1..3 and mirrored to -3..-1. y 0..1 moves
    // to 5..6. The 7 in z is ignored, and the centred height 3 gives -1.5..1.5.
    const ModelBuild b = BuildText(std::string("linear_extrude(height = 3, center = true) {\n ") + kMirrorX +
                                   " {\n  multmatrix([[2, 0, 0, 1], [0, 1, 0, 5], [0, 0, 1, 7], [0, 0, 0, 1]]) {\n"
                                   "   square(1);\n  }\n }\n}");
    ASSERT_EQ(b.model.leaves.size(), 1u);
    const ModelLeaf& leaf = b.model.leaves[0];
    // x: mirrored after scaling by 2 and moving by 1; y moved by 5; z from the
    // extrusion alone (a 2D matrix's z part means nothing).
    EXPECT_FLOAT_EQ(leaf.lo[0], -3);
    EXPECT_FLOAT_EQ(leaf.hi[0], -1);
    EXPECT_FLOAT_EQ(leaf.lo[1], 5);
    EXPECT_FLOAT_EQ(leaf.hi[1], 6);
    EXPECT_FLOAT_EQ(leaf.lo[2], -1.5);
    EXPECT_FLOAT_EQ(leaf.hi[2], 1.5);
    EXPECT_FLOAT_EQ(b.model.lo[0], -3);
    EXPECT_FLOAT_EQ(b.model.hi[2], 1.5);
    // 2 × 1 × 3 = 6, positive even though the mirror reverses winding.
    EXPECT_NEAR(Volume(leaf.mesh), 6, 1e-5);
}

// Covered: an outer colour overriding an inner one, named colours with alpha, hex with alpha, a
// colour outside an extrusion beating one inside it, an inner colour applying when nothing is
// outside, and an unknown name. The unknown name warns and leaves no colour, with the same {0, 0,
// 0, 1} as an uncoloured cube.
TEST(CsgModelTree, ColoursOuterWins) {
    struct C {
        const char* csg;
        bool has;
        std::array<float, 4> rgba;
        size_t warnings;
    };
    for (const C& c : {
             C{"color([1, 0, 0, 1]) {\n color([0, 1, 0, 1]) {\n  cube(1);\n }\n}", true, {1, 0, 0, 1}, 0},
             C{"color(\"blue\", 0.5) {\n color(\"red\") {\n  cube(1);\n }\n}", true, {0, 0, 1, 0.5f}, 0},
             C{"color(\"LightGoldenrodYellow\") {\n cube(1);\n}", true, {250 / 255.f, 250 / 255.f, 210 / 255.f, 1}, 0},
             C{"color(\"#ff000080\") {\n cube(1);\n}", true, {1, 0, 0, 128 / 255.f}, 0},
             C{"color([0.2, 0.4, 0.6]) {\n linear_extrude(height = 1) {\n  color([1, 1, 1, 1]) {\n   square(1);\n  }\n }\n}", true, {0.2f, 0.4f, 0.6f, 1}, 0},
             C{"linear_extrude(height = 1) {\n color([0, 1, 0, 0.25]) {\n  square(1);\n }\n}", true, {0, 1, 0, 0.25f}, 0},
             C{"color(\"nosuchcolour\") {\n cube(1);\n}", false, {0, 0, 0, 1}, 1},
             C{"cube(1);", false, {0, 0, 0, 1}, 0},
         }) {
        const ModelBuild b = BuildText(c.csg);
        ASSERT_EQ(b.model.leaves.size(), 1u) << c.csg;
        const ModelLeaf& leaf = b.model.leaves[0];
        EXPECT_EQ(leaf.hasColor, c.has) << c.csg;
        // Components are floats, compared within 1e-6.
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(leaf.color[k], c.rgba[static_cast<size_t>(k)], 1e-6) << c.csg;
        EXPECT_EQ(b.warnings.size(), c.warnings) << c.csg;
    }
}

// Polygons under OpenSCAD's even-odd rule: holes, islands, crossings and
// overlaps extrude to closed solids of exactly the shape's area times the height.
TEST(CsgModelPolygons, EvenOddShapesExtrudeToTheirArea) {
    struct P {
        const char* what;
        const char* polygon;
        double area;
    };
    for (const P& c : {
             // The areas worked out: 16 - 1 = 15 with a hole; 36 - 16 + 4 = 24 with an island. The
             // bow tie is two unit triangles, giving 2. In the overlapping paths, the shared 2 × 4
             // strip is covered twice and so drops out: 16 + 16 - 2 × 8 = 16. The corner hole
             // (0,0), (2,1), (1,2) has area 1.5. A path listed three times is odd, so it counts
             // once. The shoelace sum for the concave shape is 20 / 2 = 10.
             P{"square with a hole", "points = [[0, 0], [4, 0], [4, 4], [0, 4], [1, 1], [2, 1], [2, 2], [1, 2]], paths = [[0, 1, 2, 3], [4, 5, 6, 7]]", 15},
             P{"hole listed the same way round", "points = [[0, 0], [4, 0], [4, 4], [0, 4], [1, 1], [1, 2], [2, 2], [2, 1]], paths = [[0, 1, 2, 3], [4, 5, 6, 7]]", 15},
             P{"island in a hole", "points = [[0, 0], [6, 0], [6, 6], [0, 6], [1, 1], [5, 1], [5, 5], [1, 5], [2, 2], [4, 2], [4, 4], [2, 4]], paths = [[0, 1, 2, 3], [4, 5, 6, 7], [8, 9, 10, 11]]", 24},
             P{"two holes", "points = [[0, 0], [10, 0], [10, 4], [0, 4], [1, 1], [3, 1], [3, 3], [1, 3], [6, 1], [9, 1], [9, 3], [6, 3]], paths = [[0, 1, 2, 3], [4, 5, 6, 7], [8, 9, 10, 11]]", 40 - 4 - 6},
             P{"bow tie", "points = [[0, 0], [2, 0], [0, 2], [2, 2]]", 2},
             P{"overlapping paths", "points = [[0, 0], [4, 0], [4, 4], [0, 4], [2, 0], [6, 0], [6, 4], [2, 4]], paths = [[0, 1, 2, 3], [4, 5, 6, 7]]", 16},
             P{"hole touching the outside at a corner", "points = [[0, 0], [4, 0], [4, 4], [0, 4], [0, 0], [2, 1], [1, 2]], paths = [[0, 1, 2, 3], [4, 5, 6]]", 14.5},
             P{"the same path twice", "points = [[0, 0], [4, 0], [4, 4]], paths = [[0, 1, 2], [0, 1, 2], [0, 1, 2]]", 8},
             P{"concave, with collinear points", "points = [[0, 0], [2, 0], [4, 0], [4, 4], [2, 1], [0, 4]]", 10},
         }) {
        const ModelBuild b =
            BuildText(std::string("linear_extrude(height = 2.5) {\n polygon(") + c.polygon + ");\n}");
        ASSERT_EQ(b.model.leaves.size(), 1u) << c.what;
        EXPECT_TRUE(b.warnings.empty()) << c.what;
        const Mesh& m = b.model.leaves[0].mesh;
        EXPECT_EQ(ClosureProblem(m), "") << c.what;
        // The volume of a straight extrusion is area × height 2.5.
        EXPECT_NEAR(Volume(m), c.area * 2.5, 1e-5) << c.what;
        // Twisted, the walls change but the surface stays closed and outward.
        const ModelBuild t = BuildText(std::string("linear_extrude(height = 2.5, twist = 70, scale = [0.5, 1.2]) {\n polygon(") +
                                       c.polygon + ");\n}");
        ASSERT_EQ(t.model.leaves.size(), 1u) << c.what;
        ExpectSolidLeaves(t.model, c.what);
        // Moving x by 1 keeps every point, all having x ≥ 0, off the axis side, avoiding the
        // both-sides warning seen in rotate_across_the_axis.
        const ModelBuild r = BuildText(std::string("rotate_extrude(angle = 270) {\n multmatrix([[1, 0, 0, 1], [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]]) {\n  polygon(") +
                                       c.polygon + ");\n }\n}");
        ASSERT_EQ(r.model.leaves.size(), 1u) << c.what;
        ExpectSolidLeaves(r.model, c.what);
    }
}

// Files nest thousands deep: the walk must not recurse.
TEST(CsgModelTree, DeepNestingIsWalkedWithoutRecursion) {
    // Even i gets a multmatrix moving x by 1 and odd i a group, so 4500 moves give lo x = depth /
    // 2.
    const int depth = 9000;
    std::string text;
    for (int i = 0; i < depth; ++i) text += i % 2 ? "group() {\n" : "multmatrix([[1, 0, 0, 1], [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]]) {\n";
    text += "linear_extrude(height = 1) {\n";
    for (int i = 0; i < depth / 10; ++i) text += "union() {\n";
    text += "square(1);\n";
    // Closes the depth / 10 unions, the one linear_extrude and the depth outer nodes.
    for (int i = 0; i < depth / 10 + 1 + depth; ++i) text += "}\n";
    const ModelBuild b = BuildText(text);
    ASSERT_TRUE(b.ok());
    ASSERT_EQ(b.model.leaves.size(), 1u);
    EXPECT_FLOAT_EQ(b.model.leaves[0].lo[0], static_cast<float>(depth / 2));
    // Every single-child wrapper folds away, leaving one leaf node.
    EXPECT_EQ(b.model.nodes.size(), 1u);
}

TEST(CsgModelTree, MalformedTreeIsRefused) {
    // Built by hand, without the parser. Node 1 lists node 0, which comes before it, as a child,
    // and node 1 is the root.
    CsgFile f;
    f.nodes.resize(2);
    f.nodes[0].name = "union";
    f.nodes[1].name = "union";
    f.nodes[1].children = {0};  // a child before its parent: could loop
    f.roots = {1};
    const ModelBuild b = BuildModel(f, "hand.csg");
    ASSERT_EQ(b.errors.size(), 1u);
    // This error carries only the file name prefix "hand.csg: ", with no line number.
    EXPECT_EQ(b.errors[0].rfind("hand.csg: ", 0), 0u) << b.errors[0];
    EXPECT_TRUE(b.model.empty);
}

}  // namespace
}  // namespace orvane::openscad
