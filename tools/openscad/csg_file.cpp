/*
 * Reads OpenSCAD CSG text into a flat list of nodes with their argument values, and collects error
 * messages that carry a line and a column. A Lexer turns bytes into tokens with 1-based lines and
 * byte columns, and the Parser pulls one token at a time from it. The parser keeps open blocks on
 * one explicit stack and open vectors on another, so deep nesting in the input does not deepen the
 * call stack. Nodes live in one vector, with roots and children held as indices, and statements
 * marked '%' or '*' are parsed and then erased. After any error the whole parsed file is discarded
 * and only the messages are kept.
 */
#include "csg_file.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>
#include <utility>

namespace orvane::openscad {

namespace {

// Once the text is used up, the lexer returns End again on every further call.
enum class Tok : uint8_t {
    End,
    Name,
    Number,
    String,
    Modifier,  // '#', '%' or '*' before a statement
    LParen,
    RParen,
    LBrace,
    RBrace,
    LBracket,
    RBracket,
    Comma,
    Semicolon,
    Equals,
    Other,  // a byte that starts no token
    Error,  // a malformed token; `text` says why
};

// Holds one token with its 1-based line and byte column. The lexeme is a view into the source
// text, so it is valid only while that text is.
struct Token {
    Tok kind = Tok::End;
    int32_t line = 1, column = 1;
    std::string_view lexeme;  // Name: the name; Modifier: the character
    double number = 0;
    std::string text;  // String: the text with escapes resolved; Error: the message
};

// Tests ASCII only, so a byte above 0x7f never starts or continues a name.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) { return IsLetter(c) || IsDigit(c); }

// Names that stand for values where a value may stand.
bool IsValueWord(std::string_view w) {
    return w == "true" || w == "false" || w == "undef" || w == "inf" || w == "nan";
}

// Cut and escaped so that a binary file cannot flood or garble the terminal.
std::string Quoted(std::string_view word) {
    // Keeps at most 40 bytes. Printable ASCII is copied as it is, any other byte becomes \xNN (a
    // tab becomes \x09), and a longer word gets "..." after the cut.
    std::string out = "\"";
    for (size_t i = 0; i < word.size() && i < 40; ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    if (word.size() > 40) out += "...";
    return out + "\"";
}

// Scans text forward from pos. The line and lineStart fields follow every newline passed,
// including those inside comments and strings, so each token's position stays exact.
struct Lexer {
    std::string_view text;
    size_t pos = 0;
    size_t lineStart = 0;  // columns count bytes from here
    int32_t line = 1;

    // Columns are 1-based byte counts, so a token starting at lineStart has column 1.
    int32_t Column(size_t at) const { return static_cast<int32_t>(at - lineStart + 1); }
    // Past the end this returns '\0', which matches none of the character tests, so lookahead
    // needs no bounds checks.
    char At(size_t i) const { return i < text.size() ? text[i] : '\0'; }

    // Also moves pos past the token.
    Token Make(Tok kind, size_t start, size_t length) {
        Token t;
        t.kind = kind;
        t.line = line;
        t.column = Column(start);
        t.lexeme = text.substr(start, length);
        pos = start + length;
        return t;
    }

    // Takes the line explicitly so that a token spanning several lines is reported where it began.
    // Leaves pos unchanged, since the parser stops at the first error.
    Token Fail(size_t start, int32_t atLine, size_t atLineStart, std::string message) {
        Token t;
        t.kind = Tok::Error;
        t.line = atLine;
        t.column = static_cast<int32_t>(start - atLineStart + 1);
        t.text = std::move(message);
        return t;
    }

    // Skips blanks and comments; an unterminated block comment is an error token.
    bool SkipBlanks(Token& error) {
        while (pos < text.size()) {
            const char c = text[pos];
            // A line comment stops at its newline and leaves it for this branch, so lines are
            // counted in one place.
            if (c == '\n') {
                ++line;
                lineStart = ++pos;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') {
                ++pos;
            } else if (c == '/' && At(pos + 1) == '/') {
                while (pos < text.size() && text[pos] != '\n') ++pos;
            } else if (c == '/' && At(pos + 1) == '*') {
                const size_t start = pos;
                const int32_t startLine = line;
                const size_t startLineStart = lineStart;
                pos += 2;
                for (;;) {
                    if (pos >= text.size()) {
                        error = Fail(start, startLine, startLineStart, "unterminated comment");
                        return false;
                    }
                    if (text[pos] == '*' && At(pos + 1) == '/') {
                        pos += 2;
                        break;
                    }
                    // Newlines inside the comment still advance the line count for the tokens
                    // after it.
                    if (text[pos] == '\n') {
                        ++line;
                        lineStart = pos + 1;
                    }
                    ++pos;
                }
            } else {
                break;
            }
        }
        return true;
    }

    // Starts at the opening quote. On success it leaves pos just past the closing quote, with text
    // holding the resolved characters.
    Token String(size_t start) {
        const int32_t startLine = line;
        const size_t startLineStart = lineStart;
        Token t;
        t.kind = Tok::String;
        t.line = line;
        t.column = Column(start);
        size_t i = start + 1;
        for (;;) {
            // A string may span lines: OpenSCAD writes a text's newlines as they are.
            const size_t run = i;
            while (i < text.size() && text[i] != '"' && text[i] != '\\' && text[i] != '\n') ++i;
            // Copies the plain stretch in one append before handling the byte that stopped it.
            t.text.append(text.substr(run, i - run));
            if (i >= text.size()) return Fail(start, startLine, startLineStart, "unterminated string");
            const char c = text[i];
            if (c == '"') break;
            if (c == '\n') {
                t.text += '\n';
                ++line;
                lineStart = ++i;
                continue;
            }
            // A backslash as the very last byte leaves no escape letter to read.
            if (i + 1 >= text.size()) return Fail(start, startLine, startLineStart, "unterminated string");
            const char e = text[i + 1];
            switch (e) {
                case '"': t.text += '"'; break;
                case '\\': t.text += '\\'; break;
                case 'n': t.text += '\n'; break;
                case 't': t.text += '\t'; break;
                case 'r': t.text += '\r'; break;
                // This error points at the backslash on its current line, whereas the unterminated
                // cases point at the opening quote.
                default: {
                    const std::string shown = Quoted(text.substr(i, 2));
                    return Fail(i, line, lineStart,
                                "unknown escape " + shown.substr(1, shown.size() - 2) +
                                    " in a string (known: \\\" \\\\ \\n \\t \\r)");
                }
            }
            i += 2;
        }
        pos = i + 1;
        return t;
    }

    // `start` holds a digit, a '.' before a digit, a sign before either, or a
    // sign before `inf` or `nan`.
    Token Number(size_t start) {
        size_t i = start;
        if (text[i] == '+' || text[i] == '-') ++i;
        // The token is made with length 0 only to take the line and column. The lexeme and pos are
        // set once the extent of the number is known.
        Token t = Make(Tok::Number, start, 0);
        bool good = true;
        // Only a sign followed by inf or nan reaches this branch with a letter, because Next
        // checks those three letters before calling.
        if (IsLetter(At(i))) {  // inf or nan after a sign
            i += 3;
        } else {
            while (IsDigit(At(i))) ++i;
            if (At(i) == '.') ++i;
            while (IsDigit(At(i))) ++i;
            // The 'e' must be followed by digits, with an optional sign between. `1e5` is read to
            // its end, but `1e+` is malformed.
            if (At(i) == 'e' || At(i) == 'E') {
                size_t j = i + 1;
                if (At(j) == '+' || At(j) == '-') ++j;
                if (IsDigit(At(j))) {
                    while (IsDigit(At(j))) ++j;
                    i = j;
                } else {
                    good = false;
                }
            }
        }
        // A number running straight into a letter, digit, '.' or '$' is rejected rather than
        // split, so `1.2.3` and `2x` are errors.
        if (!good || IsNameChar(At(i)) || At(i) == '.' || At(i) == '$') {
            // Show the whole word the number runs into.
            size_t end = i;
            // Extends over name characters, dots, '$' and a sign right after an 'e', so for `1e+x`
            // the message shows all four bytes.
            while (end < text.size() && (IsNameChar(text[end]) || text[end] == '.' || text[end] == '$' ||
                                         ((text[end] == '+' || text[end] == '-') &&
                                          (text[end - 1] == 'e' || text[end - 1] == 'E'))))
                ++end;
            return Fail(start, line, lineStart, "malformed number " + Quoted(text.substr(start, end - start)));
        }
        std::string_view digits = text.substr(start, i - start);
        pos = i;
        t.lexeme = digits;
        // The sign is removed before from_chars, which does not accept a leading '+', and applied
        // again afterwards.
        const bool negative = digits.front() == '-';
        if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
        if (digits == "inf" || digits == "nan") {
            t.number = digits == "inf" ? std::numeric_limits<double>::infinity()
                                       : std::numeric_limits<double>::quiet_NaN();
            if (negative) t.number = -t.number;
            return t;
        }
        double v = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        // A magnitude that does not fit a double, such as 1e999, is reported as an error rather
        // than read as infinity.
        if (ec == std::errc::result_out_of_range)
            return Fail(start, line, lineStart, "number out of range " + Quoted(t.lexeme));
        if (ec != std::errc() || end != digits.data() + digits.size())  // the scan above forbids this
            return Fail(start, line, lineStart, "malformed number " + Quoted(t.lexeme));
        t.number = negative ? -v : v;
        return t;
    }

    // Returns one token and leaves pos after it. An error token from a comment, string or number
    // is passed on to the parser unchanged.
    Token Next() {
        Token error;
        if (!SkipBlanks(error)) return error;
        if (pos >= text.size()) return Make(Tok::End, pos, 0);
        const size_t start = pos;
        const char c = text[pos];
        // '$' starts a name only when a name character follows it, so `$fn` is a name but a lone
        // '$' becomes Other.
        if (IsLetter(c) || (c == '$' && IsNameChar(At(pos + 1)))) {
            size_t i = pos + 1;
            while (IsNameChar(At(i))) ++i;
            Token t = Make(Tok::Name, start, i - start);
            // Bare inf and nan become numbers, while the other value words stay names for the
            // parser to judge.
            if (t.lexeme == "inf" || t.lexeme == "nan") {
                t.kind = Tok::Number;
                t.number = t.lexeme == "inf" ? std::numeric_limits<double>::infinity()
                                             : std::numeric_limits<double>::quiet_NaN();
            }
            return t;
        }
        // A sign belongs to the number only when a digit, a '.' with a digit, or inf or nan
        // follows at once. So `-5` is one token, but `- 5` is Other followed by a number.
        const bool sign = c == '+' || c == '-';
        const size_t body = sign ? pos + 1 : pos;
        if (IsDigit(At(body)) || (At(body) == '.' && IsDigit(At(body + 1)))) return Number(start);
        if (sign) {
            const std::string_view word = text.substr(body, 3);
            // In `-infinity` the letter after inf keeps it from being a number, so the '-' becomes
            // Other.
            if ((word == "inf" || word == "nan") && !IsNameChar(At(body + 3))) return Number(start);
        }
        switch (c) {
            case '"': return String(start);
            case '(': return Make(Tok::LParen, start, 1);
            case ')': return Make(Tok::RParen, start, 1);
            case '{': return Make(Tok::LBrace, start, 1);
            case '}': return Make(Tok::RBrace, start, 1);
            case '[': return Make(Tok::LBracket, start, 1);
            case ']': return Make(Tok::RBracket, start, 1);
            case ',': return Make(Tok::Comma, start, 1);
            case ';': return Make(Tok::Semicolon, start, 1);
            case '=': return Make(Tok::Equals, start, 1);
            case '#':
            case '%':
            case '*': return Make(Tok::Modifier, start, 1);
            default: return Make(Tok::Other, start, 1);
        }
    }
};

// A Value's destructor recurses once per level of nesting; these move every
// nested item up into one flat list first, so that a deep vector that is
// thrown away costs no stack.
void Flatten(std::vector<Value>& list) {
    // The list grows while it is walked, so items moved up are flattened in turn later. The loop
    // ends when no item has items of its own.
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].items.empty()) continue;
        // The items are moved into a local first because push_back may reallocate the list, which
        // would leave list[i] invalid.
        std::vector<Value> items = std::move(list[i].items);
        list[i].items.clear();
        for (Value& item : items) list.push_back(std::move(item));
    }
}

// Erases the nodes from index `from` to the end, after pulling out their vector values so that
// destroying them stays flat.
void DiscardNodes(std::vector<Node>& nodes, size_t from) {
    std::vector<Value> values;
    for (size_t i = from; i < nodes.size(); ++i)
        for (Argument& a : nodes[i].arguments)
            if (!a.value.items.empty()) values.push_back(std::move(a.value));
    Flatten(values);
    nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(from), nodes.end());
}

// Holds the current token as a one-token lookahead. Each method expects tok to be the first token
// of what it reads and leaves the token after it current.
struct Parser {
    Lexer lexer;
    std::string_view fileName;
    Token tok;
    CsgFileParse result;

    void Advance() { tok = lexer.Next(); }

    // Reports what was expected at the current token, unless the token itself
    // is malformed: then that is the error.
    bool Fail(const std::string& expected) {
        // A malformed token's own message replaces the expected one, so the error reads
        // "unterminated string" rather than "expected a value".
        const std::string& what = tok.kind == Tok::Error ? tok.text : expected;
        result.errors.push_back(std::string(fileName) + ":" + std::to_string(tok.line) + ":" +
                                std::to_string(tok.column) + ": " + what);
        return false;
    }

    // Reads a value starting at the current token, with an explicit stack of
    // the vectors still open; leaves the token after the value current.
    bool ParseValue(Value& out, const char* expectedFirst) {
        // Holds the vectors begun but not yet closed, innermost last. A finished value is appended
        // to open.back() instead of being returned from a recursive call.
        std::vector<Value> open;
        const char* expected = expectedFirst;
        auto fail = [&](const std::string& message) {
            // Flattened before returning, so that a deep half-built vector is destroyed without
            // recursing.
            Flatten(open);
            return Fail(message);
        };
        for (;;) {
            Value v;
            switch (tok.kind) {
                case Tok::LBracket:
                    // Checked before a vector opens, so at most kMaxVectorNesting vectors are open
                    // at once.
                    if (open.size() >= static_cast<size_t>(kMaxVectorNesting))
                        return fail("vectors nested more than " + std::to_string(kMaxVectorNesting) + " deep");
                    Advance();
                    v.kind = Value::Kind::Vector;
                    // An empty `[]` is finished at once and carries on like any other value.
                    if (tok.kind != Tok::RBracket) {
                        open.push_back(std::move(v));
                        expected = "expected a value or ']'";
                        continue;
                    }
                    break;
                case Tok::Number:
                    v.kind = Value::Kind::Number;
                    v.number = tok.number;
                    break;
                case Tok::String:
                    v.kind = Value::Kind::String;
                    v.text = std::move(tok.text);
                    break;
                case Tok::Name:
                    if (tok.lexeme == "true" || tok.lexeme == "false") {
                        v.kind = Value::Kind::Bool;
                        v.boolean = tok.lexeme == "true";
                    } else if (tok.lexeme != "undef") {
                        return fail(expected);
                    }
                    break;
                default: return fail(expected);
            }
            Advance();
            // Hand the finished value to the vector it is in, closing vectors
            // as far as ']' follows.
            for (;;) {
                // Once no vector is open, the value is complete.
                if (open.empty()) {
                    out = std::move(v);
                    return true;
                }
                open.back().items.push_back(std::move(v));
                if (tok.kind == Tok::Comma) {
                    Advance();
                    expected = "expected a value after ','";
                    break;
                }
                if (tok.kind != Tok::RBracket) return fail("expected ',' or ']' after a vector item");
                // For `[1,[2]]`: after the 2, a ']' closes the inner vector, which becomes v and
                // is added to the outer vector. The next ']' closes the outer one, leaving open
                // empty.
                v = std::move(open.back());
                open.pop_back();
                Advance();
            }
        }
    }

    // Reads the arguments after '(' up to and past ')'.
    bool ParseArguments(uint32_t index) {
        // An empty `()` adds no arguments.
        if (tok.kind == Tok::RParen) {
            Advance();
            return true;
        }
        const char* expected = "expected an argument or ')'";
        for (;;) {
            Argument a;
            a.line = tok.line;
            a.column = tok.column;
            const char* expectedValue = expected;
            // A name other than a value word starts `name = value`. Value words such as true go on
            // to ParseValue as positional values.
            if (tok.kind == Tok::Name && !IsValueWord(tok.lexeme)) {
                a.name = tok.lexeme;
                Advance();
                if (tok.kind != Tok::Equals) return Fail("expected '=' after the argument name");
                Advance();
                expectedValue = "expected a value after '='";
            }
            if (!ParseValue(a.value, expectedValue)) return false;
            result.file.nodes[index].arguments.push_back(std::move(a));
            if (tok.kind == Tok::RParen) {
                Advance();
                return true;
            }
            if (tok.kind != Tok::Comma) return Fail("expected ')' or ',' after an argument");
            Advance();
            expected = "expected an argument after ','";
        }
    }

    // One entry per statement that still holds children. The line is that of the '{' or of the
    // statement that follows, and it is used in the message about an unclosed brace.
    struct Open {
        uint32_t node;
        int32_t line;
        bool dropped;
        bool single;  // no '{': it holds the one statement that follows
    };

    // Leaves out a statement marked '%' or '*' and everything in it: OpenSCAD
    // shows such parts in its preview but leaves them out of the model.
    void Drop(uint32_t index, const std::vector<Open>& blocks) {
        // When a statement closes, every later statement was its descendant. So it is the last
        // child of its parent, or the last root, and its subtree runs from its index to the end of
        // nodes.
        CsgFile& f = result.file;
        (blocks.empty() ? f.roots : f.nodes[blocks.back().node].children).pop_back();
        DiscardNodes(f.nodes, index);
    }

    // A statement has ended: so have the brace-less statements holding it.
    void CloseSingles(std::vector<Open>& blocks) {
        // In `rotate() translate() cube();` two brace-less blocks are open, and the ';' after cube
        // closes both.
        while (!blocks.empty() && blocks.back().single) {
            const Open b = blocks.back();
            blocks.pop_back();
            if (b.dropped) Drop(b.node, blocks);
        }
    }

    bool Parse() {
        CsgFile& f = result.file;
        std::vector<Open> blocks;  // the statements whose '{' is open
        int64_t statements = 0;
        Advance();
        for (;;) {
            if (tok.kind == Tok::End) {
                if (blocks.empty()) return true;
                return Fail("expected '}' to close the '{' on line " + std::to_string(blocks.back().line));
            }
            if (tok.kind == Tok::Semicolon) {
                Advance();
                continue;
            }
            if (tok.kind == Tok::RBrace) {
                if (blocks.empty()) return Fail("unmatched '}'");
                const Open b = blocks.back();
                blocks.pop_back();
                if (b.dropped) Drop(b.node, blocks);
                CloseSingles(blocks);
                Advance();
                continue;
            }
            bool modified = false, dropped = false;
            while (tok.kind == Tok::Modifier) {
                modified = true;
                // Modifiers may be stacked, and any '%' or '*' among them drops the statement.
                dropped = dropped || tok.lexeme != "#";  // '#' only highlights
                Advance();
            }
            if (tok.kind != Tok::Name) {
                return Fail(modified        ? "expected a statement name after a modifier"
                            : blocks.empty() ? "expected a statement name"
                                             : "expected a statement name or '}'");
            }
            // Dropped statements are counted too, so they also count against kMaxNodes.
            if (++statements > kMaxNodes)
                return Fail("more than " + std::to_string(kMaxNodes) + " statements in one file");
            const auto index = static_cast<uint32_t>(f.nodes.size());
            Node& node = f.nodes.emplace_back();
            node.name = tok.lexeme;
            node.line = tok.line;
            node.column = tok.column;
            (blocks.empty() ? f.roots : f.nodes[blocks.back().node].children).push_back(index);
            Advance();
            if (tok.kind != Tok::LParen) return Fail("expected '(' after the statement name");
            Advance();
            if (!ParseArguments(index)) return false;
            // A statement ending in ';' has no children and closes at once, which in turn ends any
            // brace-less statements holding it.
            if (tok.kind == Tok::Semicolon) {
                if (dropped) Drop(index, blocks);
                CloseSingles(blocks);
                Advance();
                continue;
            }
            // A name or modifier right after ')' is the single child of a brace-less statement.
            // Its token stays current so that it is read as the next statement.
            const bool single = tok.kind == Tok::Name || tok.kind == Tok::Modifier;
            if (tok.kind != Tok::LBrace && !single) return Fail("expected ';', '{' or a statement after ')'");
            if (blocks.size() >= static_cast<size_t>(kMaxNesting))
                return Fail("statements nested more than " + std::to_string(kMaxNesting) + " deep");
            blocks.push_back({index, tok.line, dropped, single});
            // A '{' is consumed here, while for a brace-less statement the current token already
            // starts its child.
            if (!single) Advance();
        }
    }
};

}  // namespace

CsgFileParse ParseCsgFile(std::string_view text, std::string_view fileName) {
    Parser p;
    p.fileName = fileName;
    p.lexer.text = text;
    // Column counting starts after the BOM, so the first real byte is column 1.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") p.lexer.pos = p.lexer.lineStart = 3;  // a UTF-8 BOM
    if (!p.Parse()) {
        // The nodes are discarded flat before the file is reset, so after a failure only the
        // errors remain.
        DiscardNodes(p.result.file.nodes, 0);
        p.result.file = CsgFile{};
    }
    return std::move(p.result);
}

CsgFileParse ReadCsgFile(const std::string& path) {
    std::string text;
    // An empty message means the text was read.
    std::string failure = ReadCsgText(path, text);
    if (failure.empty()) return ParseCsgFile(text, path);
    CsgFileParse result;
    result.errors.push_back(std::move(failure));
    return result;
}

// On success returns an empty string, with the file's bytes in text. On failure returns a message
// beginning with the path, and text is cleared.
std::string ReadCsgText(const std::string& path, std::string& text) {
    namespace fs = std::filesystem;
    text.clear();
    auto fail = [&](const std::string& why) {
        text.clear();
        return path + ": cannot read the file: " + why;
    };
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // A missing file gets a plain message of its own.
    if (status.type() == fs::file_type::not_found) return fail("no such file");
    if (ec) return fail(ec.message());
    // A folder or a pipe is no CSG file (and a pipe could block the reader).
    if (status.type() == fs::file_type::directory) return fail("it is a directory");
    if (status.type() != fs::file_type::regular) return fail("not a regular file");
    // kMaxFileBytes >> 20 is the limit in whole MiB.
    const std::string tooLarge = "larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
    const uintmax_t size = fs::file_size(path, ec);
    if (ec) return fail(ec.message());
    if (size > kMaxFileBytes) return fail(tooLarge);
    std::ifstream in(fs::path(path), std::ios::binary);
    if (!in) return fail("it cannot be opened");
    text.reserve(static_cast<size_t>(size));
    char buffer[65536];
    // The file may grow while it is read: the limit holds for what is read.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        // The last, short block makes read fail but still sets gcount, so the `|| gcount() > 0`
        // condition keeps those bytes.
        text.append(buffer, static_cast<size_t>(in.gcount()));
        if (text.size() > kMaxFileBytes) return fail(tooLarge);
    }
    // bad() tells a failed read apart from the ordinary end of file that stops the loop.
    if (in.bad()) return fail("a read failed");
    return {};
}

const Value* FindArgument(const Node& node, std::string_view name, int position) {
    // OpenSCAD lets the last of two same-named arguments win, and a named
    // argument win over a positional one; positions count positional
    // arguments only (`cylinder(5, r = 1, 2)` has r1 = 2).
    if (!name.empty()) {
        // The search runs from the back, so with `r = 1, r = 2` the second is found.
        for (auto a = node.arguments.rbegin(); a != node.arguments.rend(); ++a)
            if (a->name == name) return &a->value;
    }
    // A negative position means the argument can only be given by name.
    if (position < 0) return nullptr;
    int k = 0;
    for (const Argument& a : node.arguments) {
        if (!a.name.empty()) continue;
        // k counts positional arguments only, and named ones are skipped without counting.
        if (k++ == position) return &a.value;
    }
    return nullptr;
}

bool IsCsgFileName(std::string_view path) {
    // Shorter paths cannot hold the four bytes of ".csg".
    if (path.size() < 4) return false;
    const std::string_view ext = path.substr(path.size() - 4);
    // OR-ing with 0x20 lowers ASCII capitals, so ".CSG" and ".Csg" also match.
    return ext[0] == '.' && (ext[1] | 0x20) == 'c' && (ext[2] | 0x20) == 's' && (ext[3] | 0x20) == 'g';
}

}  // namespace orvane::openscad
