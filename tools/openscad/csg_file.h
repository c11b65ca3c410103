// OpenSCAD's CSG files (`openscad -o model.csg model.scad`): a plain tree of
// primitives, transforms and boolean operations, read into a syntax tree.
//
//   file       := statement*
//   statement  := modifier* name '(' arguments? ')' ( ';' | '{' statement* '}' | statement )
//               | ';'                                   (an empty statement)
//
// The last form, without braces, holds the one statement after it, as
// people write by hand (`multmatrix(m) cube(1);`); OpenSCAD always braces.
//   modifier   := '#' | '%' | '*'
//   arguments  := argument ( ',' argument )*
//   argument   := name '=' value | value                (positional)
//   value      := number | 'true' | 'false' | 'undef' | string | '[' (value (',' value)*)? ']'
//
// Names are letters, digits, '_' and a leading '$' (`$fn`). Numbers may have
// a sign, a fraction and an exponent; `inf`, `-inf`, `nan` and `-nan` too, as
// OpenSCAD writes them for infinite and undefined results. Strings are in
// double quotes with the escapes \" \\ \n \t \r, and may span lines (OpenSCAD
// 2021.01 writes a text's newlines and tabs as they are, and escapes nothing).
// `//` and `/* */` comments may stand anywhere between tokens. A UTF-8 BOM
// at the start is skipped; columns count bytes after it. A file with any
// error is refused as a whole, with one message.
//
// Modifiers: OpenSCAD writes '#' (highlighted; still part of the model) and
// '%' (background; shown in its preview, not part of the model) before a
// statement. A '#' statement is read as any other; a '%' or '*' (disabled)
// statement is checked and left out of the tree with all it holds.
//
// Nothing recurses on the file's nesting: statements nested deeper than
// kMaxNesting, vectors nested deeper than kMaxVectorNesting, or more than
// kMaxNodes statements (left-out ones included), are refused with a message.
// A Value's copy and destructor recurse once per level of its vectors, so
// that limit is small: OpenSCAD writes three levels at most.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::openscad {

constexpr int32_t kMaxNesting = 10000;       // statements in statements
constexpr int32_t kMaxVectorNesting = 100;  // vectors in vectors
constexpr int32_t kMaxNodes = 500000;     // statements in one file
constexpr size_t kMaxFileBytes = size_t{1} << 30;

struct Value {
    enum class Kind : uint8_t { Undef, Bool, Number, String, Vector };
    Kind kind = Kind::Undef;
    bool boolean = false;
    double number = 0;
    std::string text;          // String
    std::vector<Value> items;  // Vector
};

struct Argument {
    std::string name;  // empty for a positional argument
    Value value;
    int32_t line = 0, column = 0;  // of the name, or of a positional value
};

struct Node {
    std::string name;  // `cube`, `multmatrix`, ...
    std::vector<Argument> arguments;
    std::vector<uint32_t> children;  // indices into CsgFile::nodes, in file order
    int32_t line = 0, column = 0;    // of the name, from 1
};

struct CsgFile {
    std::vector<Node> nodes;      // every statement; a parent before its children
    std::vector<uint32_t> roots;  // the top-level statements, in file order
};

struct CsgFileParse {
    CsgFile file;                     // empty when there is an error
    std::vector<std::string> errors;  // "FILE:LINE:COL: what was expected"
    bool ok() const { return errors.empty(); }
};

CsgFileParse ParseCsgFile(std::string_view text, std::string_view fileName);
// Reads and parses a file; a file that cannot be read is an error too.
CsgFileParse ReadCsgFile(const std::string& path);
// Reads a file's text whole, refusing anything but a regular file of at most
// kMaxFileBytes. Returns the error ("PATH: cannot read the file: why", `text`
// empty), or an empty text.
std::string ReadCsgText(const std::string& path, std::string& text);

// Whether a path names a CSG file (ends in .csg, any case): how the tools
// tell them from scene files.
bool IsCsgFileName(std::string_view path);

// The argument named `name`, else the positional one at `position` (-1: none).
// As in OpenSCAD: of two arguments of one name the last counts, and positions
// count the positional arguments only (`cylinder(5, r = 1, 2)`: 2 is at 1).
const Value* FindArgument(const Node& node, std::string_view name, int position = -1);

}  // namespace orvane::openscad
