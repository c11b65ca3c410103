// OpenSCAD's CSG files: the trees good text gives, the messages bad text is
// refused with, the limits on size and nesting, and reading files.
#include "csg_file.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orvane::openscad {
namespace {

// The tree written back in one canonical form: no blanks, numbers in their
// shortest exact form, strings with their escapes. (Test inputs are shallow.)
void ShowValue(const Value& v, std::string& out) {
    // Writes one value in the canonical form the expected trees use; vectors recurse through their
    // items.
    switch (v.kind) {
        case Value::Kind::Undef: out += "undef"; break;
        case Value::Kind::Bool: out += v.boolean ? "true" : "false"; break;
        case Value::Kind::Number: {
            char buf[64];
            // std::to_chars with no format gives the shortest text that reads back as the same
            // double, so 1E3 shows as 1000, -1.5e+2 as -150 and .5 as 0.5. Infinities and NaNs
            // come out as inf and nan, with their sign.
            out.append(buf, std::to_chars(buf, buf + sizeof buf, v.number).ptr);
            break;
        }
        case Value::Kind::String:
            out += '"';
            for (char c : v.text) {
                // Only quote, backslash, newline, tab and carriage return are escaped; any other
                // byte, such as 0x01 or the two bytes of é, is copied as it is.
                if (c == '"' || c == '\\') out += '\\', out += c;
                else if (c == '\n') out += "\\n";
                else if (c == '\t') out += "\\t";
                else if (c == '\r') out += "\\r";
                else out += c;
            }
            out += '"';
            break;
        case Value::Kind::Vector:
            out += '[';
            for (size_t i = 0; i < v.items.size(); ++i) {
                if (i) out += ',';
                ShowValue(v.items[i], out);
            }
            out += ']';
            break;
    }
}

// Writes a statement followed by its children; named arguments show as name=value and positional
// ones as the value alone.
void ShowNode(const CsgFile& f, uint32_t index, std::string& out) {
    const Node& n = f.nodes.at(index);
    out += n.name + "(";
    for (size_t i = 0; i < n.arguments.size(); ++i) {
        if (i) out += ',';
        if (!n.arguments[i].name.empty()) out += n.arguments[i].name + "=";
        ShowValue(n.arguments[i].value, out);
    }
    out += ')';
    // A leaf and an empty block read alike; the file keeps no difference.
    if (n.children.empty()) {
        out += ';';
        return;
    }
    out += '{';
    for (uint32_t c : n.children) {
        // Children must have larger indices than their parent, so the node list is in parent-first
        // order.
        EXPECT_GT(c, index) << "a child before its parent";
        ShowNode(f, c, out);
    }
    out += '}';
}

// Roots are written one after another with nothing between them.
std::string Show(const CsgFile& f) {
    std::string out;
    for (uint32_t r : f.roots) ShowNode(f, r, out);
    return out;
}

// Input text and the canonical tree it must parse to.
struct Good {
    const char* text;
    const char* tree;
};

TEST(CsgFileParse, GoodText) {
    // Worked cases: '+2' reads as 2 and '5.' as 5. In the comments case, the '//' hides ') ;', so
    // the ')' on the next line closes cube. In '%a() b(); a() %b();' the first '%' drops a
    // together with its child b, while the second drops only b, leaving 'a();'.
    const Good good[] = {
        {"cube(size = [1, 2, 3], center = true);", "cube(size=[1,2,3],center=true);"},
        {"difference() { cube(1); union() { sphere(r = 2); cylinder(h = 1, r1 = 1, r2 = 0); } cube(); }",
         "difference(){cube(1);union(){sphere(r=2);cylinder(h=1,r1=1,r2=0);}cube();}"},
        {"multmatrix([[1,0,0,0],[0,1,0,0],[0,0,1,0],[0,0,0,1]]);\ncolor([1, 0, 0, 1]);",
         "multmatrix([[1,0,0,0],[0,1,0,0],[0,0,1,0],[0,0,0,1]]);color([1,0,0,1]);"},
        {"n(1e-05, -0.5, .5, 5., +2, 1E3, -1.5e+2, 2.5e-3, 0, -0, 0.00001, 1e+20);",
         "n(1e-05,-0.5,0.5,5,2,1000,-150,0.0025,0,-0,1e-05,1e+20);"},
        // OpenSCAD writes these for 1/0, -1/0 and 0/0.
        {"cube(size = [inf, -inf, nan], x = -nan, y = +inf);", "cube(size=[inf,-inf,nan],x=-nan,y=inf);"},
        {"n(true, false, undef, a = undef, b = true);", "n(true,false,undef,a=undef,b=true);"},
        {R"(text(text = "a\"b\\c\nd\te\rf", s = "", u = "é)" "\x01\");",
         R"(text(text="a\"b\\c\nd\te\rf",s="",u="é)" "\x01\");"},
        // A newline or tab in a string is taken as it is, as OpenSCAD writes it.
        {"text(text = \"two\n\tlines\");", R"(text(text="two\n\tlines");)"},
        {"n([], [[]], [[1, [2, []]], \"x\", true, [undef]]);", R"(n([],[[]],[[1,[2,[]]],"x",true,[undef]]);)"},
        {"/* head */ cube( /* a */ 1 // b ) ;\n ) // c { \n ; /* multi\n line */ // end", "cube(1);"},
        {"cube(1);/**/sphere(2);//", "cube(1);sphere(2);"},
        {";; cube(); ; group() {} group() { ; ; } ;", "cube();group();group();"},
        {"\xEF\xBB\xBF" "cube(1);\r\n\tsphere(2);\r\n", "cube(1);sphere(2);"},
        {"sphere($fn = 0, $fa = 12, $fs = 2, r = 1, _x1 = 3);", "sphere($fn=0,$fa=12,$fs=2,r=1,_x1=3);"},
        // '#' highlights and stays; '%' (background) and '*' (disabled) are left out with all they hold.
        {"#cube(1); %sphere(2); union() { *cube(3); %#cylinder() { cube(5); } cube(4); %\tcube(6); }",
         "cube(1);union(){cube(4);}"},
        {"%group() { %cube(1); cube(2); } # # sphere(3) { %cube(); }", "sphere(3);"},
        // As OpenSCAD 2021.01 writes a model (reader-bracket.scad and the like).
        {"color([0.2, 0.4, 0.8, 1]) {\n"
         "\tdifference() {\n"
         "\t\tcube(size = [40, 4, 30], center = false);\n"
         "\t\tmultmatrix([[1, 0, 0, 10], [0, 0, 1, -1], [0, -1, 0, 20], [0, 0, 0, 1]]) {\n"
         "\t\t\tcylinder($fn = 8, $fa = 12, $fs = 2, h = 6, r1 = 1.75, r2 = 1.75, center = false);\n"
         "\t\t}\n"
         "\t}\n"
         "}\n"
         "linear_extrude(height = 3, center = true, convexity = 1, scale = [1, 1], $fn = 8, $fa = 12, $fs = 2) {\n"
         "\tpolygon(points = [[0, 0], [20, 0], [0, 25]], paths = undef, convexity = 1);\n"
         "}\n",
         "color([0.2,0.4,0.8,1]){difference(){cube(size=[40,4,30],center=false);"
         "multmatrix([[1,0,0,10],[0,0,1,-1],[0,-1,0,20],[0,0,0,1]]){"
         "cylinder($fn=8,$fa=12,$fs=2,h=6,r1=1.75,r2=1.75,center=false);}}}"
         "linear_extrude(height=3,center=true,convexity=1,scale=[1,1],$fn=8,$fa=12,$fs=2){"
         "polygon(points=[[0,0],[20,0],[0,25]],paths=undef,convexity=1);}"},
        // Without braces a statement holds the one after it.
        {"multmatrix([[1, 0, 0, 1], [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]]) cube(1);",
         "multmatrix([[1,0,0,1],[0,1,0,0],[0,0,1,0],[0,0,0,1]]){cube(1);}"},
        {"cube(1)\nsphere(2);", "cube(1){sphere(2);}"},
        {"a() b() c(); d();", "a(){b(){c();}}d();"},
        {"union() { a() b() { c(); d(); } e(); }", "union(){a(){b(){c();d();}}e();}"},
        {"%a() b(); a() %b(); a() # b() * c(); e();", "a();a(){b();}e();"},
        {"", ""},
        {" \n// only a comment\n", ""},
    };
    for (const Good& g : good) {
        SCOPED_TRACE(g.text);
        // The second argument names the file in error messages, as in 'm.csg:line:column: ...'.
        const CsgFileParse p = ParseCsgFile(g.text, "m.csg");
        // The streamed message is evaluated only when the assertion fails, so errors[0] is read
        // only after a failed parse.
        ASSERT_TRUE(p.ok()) << p.errors[0];
        EXPECT_EQ(Show(p.file), g.tree);
    }
}

// Each number must equal the double the compiler makes of the same literal, so the parser has to
// round correctly from subnormals up to the largest finite double.
TEST(CsgFileParse, NumbersAreExact) {
    const CsgFileParse p = ParseCsgFile("n(0.1, -1e-300, 4.94066e-324, 1.7976931348623157e308, -nan);", "m.csg");
    ASSERT_TRUE(p.ok()) << p.errors[0];
    const auto& a = p.file.nodes[0].arguments;
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[0].value.number, 0.1);
    EXPECT_EQ(a[1].value.number, -1e-300);
    EXPECT_EQ(a[2].value.number, 4.94066e-324);  // the smallest subnormal
    EXPECT_EQ(a[3].value.number, 1.7976931348623157e308);
    EXPECT_TRUE(std::isnan(a[4].value.number));
}

// Columns count bytes from 1 and skip the byte-order mark; a tab counts as one column, and \r\n
// ends a single line. The positional [2] is at column 17: tab 1, cube 2-5, '(' 6, size 7-10, '='
// 12, '1' 14, ',' 15, '[' 17.
TEST(CsgFileParse, PositionsCountLinesAndBytesAfterTheBom) {
    const CsgFileParse p =
        ParseCsgFile("\xEF\xBB\xBFgroup() {\r\n\tcube(size = 1, [2]);\r\n  /* é */ sphere();\n /* two\r\n lines */ cylinder();\n}",
                     "m.csg");
    ASSERT_TRUE(p.ok()) << p.errors[0];
    ASSERT_EQ(p.file.nodes.size(), 4u);
    const Node &group = p.file.nodes[0], &cube = p.file.nodes[1], &sphere = p.file.nodes[2],
               &cylinder = p.file.nodes[3];
    EXPECT_EQ(group.line, 1);
    EXPECT_EQ(group.column, 1);
    EXPECT_EQ(cube.line, 2);
    EXPECT_EQ(cube.column, 2);
    ASSERT_EQ(cube.arguments.size(), 2u);
    EXPECT_EQ(cube.arguments[0].line, 2);
    EXPECT_EQ(cube.arguments[0].column, 7);   // the name
    EXPECT_EQ(cube.arguments[1].column, 17);  // the positional value
    EXPECT_EQ(sphere.line, 3);
    EXPECT_EQ(sphere.column, 12);  // é is two bytes
    EXPECT_EQ(cylinder.line, 5);   // a comment's own lines count
    EXPECT_EQ(cylinder.column, 11);
    // One root, the group, with the three statements as its children in order.
    EXPECT_EQ(p.file.roots, std::vector<uint32_t>{0});
    EXPECT_EQ(group.children, (std::vector<uint32_t>{1, 2, 3}));
}

// The arguments are 5 (position 0), r=1, 2 (position 1), r=3 and h=7. FindArgument is given a name
// and a position, with -1 where no position is to be used.
TEST(CsgFileParse, FindArgument) {
    const CsgFileParse p = ParseCsgFile("cylinder(5, r = 1, 2, r = 3, h = 7);", "m.csg");
    ASSERT_TRUE(p.ok()) << p.errors[0];
    const Node& n = p.file.nodes[0];
    // Absent arguments come back as -1, a value no argument here has.
    auto number = [&](std::string_view name, int position) {
        const Value* v = FindArgument(n, name, position);
        return v ? v->number : -1.0;
    };
    EXPECT_EQ(number("h", 0), 7);      // named wins over positional
    EXPECT_EQ(number("r1", 1), 2);     // positions count positional arguments only
    EXPECT_EQ(number("r", -1), 3);     // the last of one name
    // 'center' is not named here, and only two positional arguments exist, so position 3 finds
    // nothing.
    EXPECT_EQ(number("center", 3), -1);
    EXPECT_EQ(number("r2", 2), -1);
    // An empty name can match only by position.
    EXPECT_EQ(number("", 0), 5);
    EXPECT_EQ(number("r2", -1), -1);
}

// Input text and the one message it must be refused with, in the form file:line:column: what.
struct Bad {
    const char* text;
    const char* error;
};

TEST(CsgFileParse, BadTextIsRefusedWithWhereAndWhat) {
    const Bad bad[] = {
        {"cube(size = [1, 2, 3] center = true);", "m.csg:1:23: expected ')' or ',' after an argument"},
        {"cube(1);\r\nsphere(2) 3", "m.csg:2:11: expected ';', '{' or a statement after ')'"},
        {"group() { cube(1) }", "m.csg:1:19: expected ';', '{' or a statement after ')'"},
        {"cube(1);\r\nsphere(2) x", "m.csg:2:12: expected '(' after the statement name"},
        {"a() b() {\n c();", "m.csg:2:6: expected '}' to close the '{' on line 1"},
        {"cube(1);\n\n  = 3;", "m.csg:3:3: expected a statement name"},
        {"cube(1); é", "m.csg:1:10: expected a statement name"},
        {"!cube(1);", "m.csg:1:1: expected a statement name"},
        {"42();", "m.csg:1:1: expected a statement name"},
        {"group() {\n  cube(1);\n  ]", "m.csg:3:3: expected a statement name or '}'"},
        {"# ;", "m.csg:1:3: expected a statement name after a modifier"},
        {"cube 1;", "m.csg:1:6: expected '(' after the statement name"},
        {"cube(,);", "m.csg:1:6: expected an argument or ')'"},
        {"cube(-);", "m.csg:1:6: expected an argument or ')'"},
        {"cube(1,);", "m.csg:1:8: expected an argument after ','"},
        {"cube(size 1);", "m.csg:1:11: expected '=' after the argument name"},
        {"cube(size = );", "m.csg:1:13: expected a value after '='"},
        {"color(c = red);", "m.csg:1:11: expected a value after '='"},
        {"cube(size = [1, 2 3]);", "m.csg:1:19: expected ',' or ']' after a vector item"},
        {"cube([0:1:5]);", "m.csg:1:8: expected ',' or ']' after a vector item"},
        {"cube([1, ]);", "m.csg:1:10: expected a value after ','"},
        {"cube([,]);", "m.csg:1:7: expected a value or ']'"},
        {"cube([1, 2);", "m.csg:1:11: expected ',' or ']' after a vector item"},
        {"group() {\n cube(1);\n", "m.csg:3:1: expected '}' to close the '{' on line 1"},
        {"a() { b() {\n} ", "m.csg:2:3: expected '}' to close the '{' on line 1"},
        {"cube(1);\n}", "m.csg:2:1: unmatched '}'"},
        {"cube(", "m.csg:1:6: expected an argument or ')'"},
        {"text(t = \"abc);\n", "m.csg:1:10: unterminated string"},
        {"text(t = \"abc\\", "m.csg:1:10: unterminated string"},
        {"text(t = \"a\\qb\");", R"(m.csg:1:12: unknown escape \q in a string (known: \" \\ \n \t \r))"},
        {"text(t = \"a\nb\\x41\");", R"(m.csg:2:2: unknown escape \x in a string (known: \" \\ \n \t \r))"},
        {"cube(1); /* open\n\n", "m.csg:1:10: unterminated comment"},
        {"cube(1); /* open */ */", "m.csg:1:22: expected a statement name after a modifier"},
        {"cube(1); /* three\n   lines\n */\n  sphere(2) 3", "m.csg:4:13: expected ';', '{' or a statement after ')'"},
        {"cube(1e);", "m.csg:1:6: malformed number \"1e\""},
        {"cube(1e+);", "m.csg:1:6: malformed number \"1e+\""},
        {"cube(1.2.3);", "m.csg:1:6: malformed number \"1.2.3\""},
        {"cube(-1x);", "m.csg:1:6: malformed number \"-1x\""},
        {"cube(0x1F);", "m.csg:1:6: malformed number \"0x1F\""},
        {"cube(1e999);", "m.csg:1:6: number out of range \"1e999\""},
        {"cube(-1e-400);", "m.csg:1:6: number out of range \"-1e-400\""},
        {"cube(-infinity);", "m.csg:1:6: expected an argument or ')'"},
        {"cube(infinity);", "m.csg:1:14: expected '=' after the argument name"},
        {"cube(1);\ncube(2) {\n  sphere(r = [1, 2, 3], x = [[[\"\\z\"]]]);\n}",
         R"(m.csg:3:33: unknown escape \z in a string (known: \" \\ \n \t \r))"},
    };
    // Every refusal gives exactly one message and no partial tree: nodes and roots are both empty.
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.text);
        const CsgFileParse p = ParseCsgFile(b.text, "m.csg");
        ASSERT_EQ(p.errors.size(), 1u);
        EXPECT_EQ(p.errors[0], b.error);
        EXPECT_TRUE(p.file.nodes.empty());
        EXPECT_TRUE(p.file.roots.empty());
    }
}

std::string Repeat(std::string_view s, size_t n) {
    std::string out;
    // Reserving first avoids repeated regrowth for the million-statement input.
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

// 'group() {' is nine characters, so the '{' of block k sits at column 9k. The error at 9 *
// kMaxNesting + 9 is the '{' of block kMaxNesting + 1, so kMaxNesting open blocks are allowed.
TEST(CsgFileParse, StatementNestingIsBounded) {
    // 100000 open blocks: refused at the '{' past the limit.
    const CsgFileParse deep = ParseCsgFile(Repeat("group() {", 100000), "m.csg");
    ASSERT_EQ(deep.errors.size(), 1u);
    EXPECT_EQ(deep.errors[0], "m.csg:1:" + std::to_string(kMaxNesting * 9 + 9) +
                                  ": statements nested more than 10000 deep");
    EXPECT_TRUE(deep.file.nodes.empty());

    // The same without braces.
    const CsgFileParse bare = ParseCsgFile(Repeat("g() ", 100000) + "cube();", "m.csg");
    // 'g() ' is four characters, so statement k starts at column 4k - 3. Column 4 * kMaxNesting +
    // 5 is statement kMaxNesting + 2, the first one more than kMaxNesting levels below the root.
    ASSERT_EQ(bare.errors.size(), 1u);
    EXPECT_EQ(bare.errors[0], "m.csg:1:" + std::to_string(kMaxNesting * 4 + 5) +
                                  ": statements nested more than 10000 deep");

    // At the limit, a chain with a leaf at the bottom.
    const CsgFileParse most =
        ParseCsgFile(Repeat("g() {\n", kMaxNesting) + "cube();" + Repeat("}", kMaxNesting), "m.csg");
    // kMaxNesting braced levels with cube at the bottom are accepted. The nodes form one chain,
    // each holding the next, and cube sits on line kMaxNesting + 1 because every 'g() {' ends a
    // line.
    ASSERT_TRUE(most.ok()) << most.errors[0];
    ASSERT_EQ(most.file.nodes.size(), size_t(kMaxNesting) + 1);
    for (uint32_t i = 0; i < uint32_t(kMaxNesting); ++i)
        ASSERT_EQ(most.file.nodes[i].children, std::vector<uint32_t>{i + 1}) << i;
    EXPECT_EQ(most.file.nodes.back().name, "cube");
    EXPECT_EQ(most.file.nodes.back().line, kMaxNesting + 1);
}

TEST(CsgFileParse, VectorNestingIsBounded) {
    const CsgFileParse deep = ParseCsgFile("v(" + std::string(100000, '['), "m.csg");
    ASSERT_EQ(deep.errors.size(), 1u);
    // The first '[' is at column 3, so column kMaxVectorNesting + 3 is the bracket that opens one
    // level too many.
    EXPECT_EQ(deep.errors[0], "m.csg:1:" + std::to_string(kMaxVectorNesting + 3) + ": vectors nested more than 100 deep");

    // At the limit, filled all the way: a refusal later in the file throws it away whole.
    const std::string most = "v(" + std::string(kMaxVectorNesting, '[') + "1" + std::string(kMaxVectorNesting, ']') + ");";
    const CsgFileParse late = ParseCsgFile(most + "\n}", "m.csg");
    ASSERT_EQ(late.errors.size(), 1u);
    EXPECT_EQ(late.errors[0], "m.csg:2:1: unmatched '}'");
    EXPECT_TRUE(late.file.nodes.empty());

    const CsgFileParse p = ParseCsgFile(most, "m.csg");
    ASSERT_TRUE(p.ok()) << p.errors[0];
    const Value* v = FindArgument(p.file.nodes.at(0), "", 0);
    int depth = 0;
    while (v && v->kind == Value::Kind::Vector && v->items.size() == 1) v = &v->items[0], ++depth;
    EXPECT_EQ(depth, kMaxVectorNesting);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->kind, Value::Kind::Number);
    EXPECT_EQ(v->number, 1);
}

TEST(CsgFileParse, StatementCountIsBounded) {
    // A million statements: refused at the first one past the limit.
    const CsgFileParse many = ParseCsgFile(Repeat("cube();\n", 1000000), "m.csg");
    ASSERT_EQ(many.errors.size(), 1u);
    EXPECT_EQ(many.errors[0], "m.csg:" + std::to_string(kMaxNodes + 1) + ":1: more than 500000 statements in one file");
    EXPECT_TRUE(many.file.nodes.empty());

    // Exactly kMaxNodes statements are accepted, each one a root.
    const CsgFileParse most = ParseCsgFile(Repeat("cube();\n", kMaxNodes), "m.csg");
    ASSERT_TRUE(most.ok()) << most.errors[0];
    EXPECT_EQ(most.file.roots.size(), size_t(kMaxNodes));
}

// Where this file is, the fixtures are.
std::filesystem::path Fixtures() { return std::filesystem::path(__FILE__).parent_path() / "fixtures"; }

// Writes only names, with children in braces separated by blanks, so the test can check the tree's
// shape without its arguments.
std::string Names(const CsgFile& f, uint32_t index) {
    const Node& n = f.nodes.at(index);
    std::string out = n.name;
    if (n.children.empty()) return out;
    out += '{';
    for (size_t i = 0; i < n.children.size(); ++i) {
        if (i) out += ' ';
        out += Names(f, n.children[i]);
    }
    return out + '}';
}

TEST(CsgFileRead, WhatOpenScadWrote) {
    const std::string path = (Fixtures() / "reader-bracket.csg").string();
    // Errors from ReadCsgFile are prefixed with the path, as the cases in the next test show.
    const CsgFileParse p = ReadCsgFile(path);
    ASSERT_TRUE(p.ok()) << p.errors[0];
    const CsgFile& f = p.file;
    std::string tree;
    for (uint32_t r : f.roots) tree += Names(f, r) + "\n";
    // The '%' sphere is left out; the '#' foot stays.
    EXPECT_EQ(tree,
              "color{difference{cube group{multmatrix{multmatrix{cylinder}} multmatrix{multmatrix{cylinder}}}}}\n"
              "multmatrix{multmatrix{linear_extrude{polygon}}}\n"
              "multmatrix{multmatrix{cube}}\n"
              "intersection{rotate_extrude{multmatrix{circle}} polyhedron}\n");
    // 22 nodes in parent-first order: color 0, difference 1, cube 2, group 3, multmatrix 4 and 5,
    // cylinder 6, and so on to polyhedron at 21; the left-out sphere takes no index.
    ASSERT_EQ(f.nodes.size(), 22u);

    const Node& cylinder = f.nodes[6];
    ASSERT_EQ(cylinder.name, "cylinder");
    EXPECT_EQ(cylinder.line, 7);
    EXPECT_EQ(cylinder.column, 6);
    EXPECT_EQ(FindArgument(cylinder, "r1")->number, 1.75);
    EXPECT_EQ(FindArgument(cylinder, "center")->kind, Value::Kind::Bool);
    const Node& scale = f.nodes[15];
    ASSERT_EQ(scale.name, "multmatrix");
    // The third entry of the third row of that multmatrix.
    EXPECT_EQ(FindArgument(scale, "", 0)->items.at(2).items.at(2).number, 0.001);
    EXPECT_EQ(FindArgument(f.nodes[13], "paths")->kind, Value::Kind::Undef);
    const Value* faces = FindArgument(f.nodes[21], "faces");
    ASSERT_NE(faces, nullptr);
    ASSERT_EQ(faces->items.size(), 4u);
    EXPECT_EQ(faces->items[3].items.at(1).number, 3);
}

TEST(CsgFileRead, FilesThatCannotBeRead) {
    namespace fs = std::filesystem;
    // Files go under googletest's temporary folder; create_directories does nothing if the folder
    // already exists.
    const fs::path dir = fs::path(::testing::TempDir()) / "csg_file_read";
    fs::create_directories(dir);
    const std::string missing = (dir / "missing.csg").string();
    const std::string folder = dir.string();
    const std::string large = (dir / "large.csg").string();
    {
        // Sparse where the file system allows: only its length matters.
        std::ofstream out(large, std::ios::binary | std::ios::trunc);
        // Seeking to kMaxFileBytes and writing one byte makes the file exactly one byte over the
        // limit, which the size assertion confirms.
        out.seekp(std::streamoff(kMaxFileBytes));
        out.put(' ');
    }
    ASSERT_EQ(fs::file_size(large), kMaxFileBytes + 1);
    const std::string bad = (dir / "bad.csg").string();
    std::ofstream(bad, std::ios::binary) << "cube(1);\n\tcube(\n";

    const struct {
        std::string path, error;
    } cases[] = {
        {missing, missing + ": cannot read the file: no such file"},
        {folder, folder + ": cannot read the file: it is a directory"},
        {large, large + ": cannot read the file: larger than 1024 MiB"},
        {bad, bad + ":3:1: expected an argument or ')'"},
    };
    // Each failure, whether from reading or from parsing, yields one message prefixed by the path,
    // and no nodes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const CsgFileParse p = ReadCsgFile(c.path);
        ASSERT_EQ(p.errors.size(), 1u);
        EXPECT_EQ(p.errors[0], c.error);
        EXPECT_TRUE(p.file.nodes.empty());
    }
    fs::remove(large);
}

}  // namespace
}  // namespace orvane::openscad
