/*
 * Turns the plain-text scene format into a Scene of solids and at most one view, and reads scene
 * files from disk under type and size limits. ReadSceneFile calls ReadSceneText and then
 * ParseScene. ParseScene cuts each line at '#', splits it into words and passes it to ReadSolid or
 * ReadView. Those helpers throw a Failure that ParseScene catches, so every line is still checked
 * after a bad one. If any line fails, the scene is emptied and only the error messages are
 * returned.
 */
#include "scene.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

namespace orvane::scene {

// Rows are indexed by the numeric value of Role (Kept 0, CutAway 1, Added 2), so their order must
// follow that enum.
const float kDefaultColor[3][3] = {{1.0f, 0.0f, 0.0f}, {1.0f, 0.5f, 0.25f}, {0.5f, 0.5f, 0.0f}};

namespace {

// 16 << 20 is 16,777,216 bytes (16 MiB). ReadSceneText checks this limit before reading and again
// while reading.
constexpr size_t kMaxFileBytes = 16u << 20;

// The words are views into the caller's text, so a Line is only valid while that text lives.
struct Line {
    std::string_view file;
    int32_t number = 0;
    std::vector<std::string_view> words;
};

// Newline is not a separator because ParseScene has already cut lines at '\n'. Treating '\r' as a
// blank copes with CRLF endings. For example, "A  box\t1\r" gives "A", "box", "1", and an
// all-blank text gives no words.
std::vector<std::string_view> SplitWords(std::string_view text) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\v' ||
                                   text[i] == '\f'))
            ++i;
        const size_t start = i;
        while (i < text.size() && !(text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\v' ||
                                    text[i] == '\f'))
            ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

std::string Quoted(std::string_view word) {
    // Long or unprintable words are cut and escaped so that a binary file
    // cannot flood or garble the terminal.
    std::string out = "\"";
    // At most 40 bytes are shown. A 50-byte word prints its first 40, escaped as needed, followed
    // by "...".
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

// A failure carries its message out of the statement being read.
struct Failure {
    std::string message;
};

// A leading '+' is stripped before from_chars. A word parsed only in part, such as "1,5", fails
// the end check. Out-of-range results, infinities and NaN get the range message rather than
// "expected a number".
float Number(std::string_view word, const char* name, float lo, float hi, const char* range) {
    std::string_view digits = word;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    float v = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (digits.empty() || ec == std::errc::invalid_argument || end != digits.data() + digits.size())
        throw Failure{std::string("expected a number for ") + name + ", got " + Quoted(word)};
    if (ec == std::errc::result_out_of_range || !std::isfinite(v) || v < lo || v > hi)
        throw Failure{std::string("expected a number from ") + range + " for " + name + ", got " + Quoted(word)};
    return v;
}

float Coordinate(std::string_view word, const char* name) {
    return Number(word, name, -kMaxCoordinate, kMaxCoordinate, "-1000000 to 1000000");
}

// Unlike Number, no '+' is stripped here, so "+8" is refused. The bounds come from kMinSegments
// and kMaxSegments, which match the message's 3 to 1024.
int32_t Segments(std::string_view word) {
    int32_t v = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (word.empty() || ec != std::errc() || end != word.data() + word.size() || v < kMinSegments ||
        v > kMaxSegments)
        throw Failure{"expected a whole number from 3 to 1024 for N, got " + Quoted(word)};
    return v;
}

std::string Count(size_t n) { return std::to_string(n) + (n == 1 ? " value" : " values"); }

// at is the index just past "color". ReadSolid passes end + 1 with end < size, so n cannot
// underflow. Any extra word, including a second "color", makes n differ from 3.
void ReadColor(const std::vector<std::string_view>& words, size_t at, Solid& s) {
    const size_t n = words.size() - at;
    if (n != 3) throw Failure{"color expects R G B, got " + Count(n)};
    const char* names[3] = {"R", "G", "B"};
    for (int i = 0; i < 3; ++i) s.color[i] = Number(words[at + static_cast<size_t>(i)], names[i], 0, 1, "0 to 1");
}

Solid ReadSolid(const Line& line) {
    const auto& w = line.words;
    Solid s;
    s.line = line.number;
    // Only heads A, B and C reach this function, so any head other than A or B is C.
    s.role = w[0] == "A" ? Role::Kept : w[0] == "B" ? Role::CutAway : Role::Added;
    // The default colour is set before any check, and ReadColor overwrites it later if the line
    // has a color part.
    const auto& dc = kDefaultColor[static_cast<int>(s.role)];
    std::copy(std::begin(dc), std::end(dc), s.color);
    // ParseScene never passes a line without words, so w[0] exists.
    if (w.size() < 2) throw Failure{"expected a shape after " + std::string(w[0]) + ": box, cylinder or cone"};
    const std::string_view shape = w[1];
    // The numbers run up to "color" or the end of the line.
    size_t end = 2;
    while (end < w.size() && w[end] != "color") ++end;
    // For "A box 0 0 0 1 1 1 color 1 0 0", end stops at index 8, so n = 6.
    const size_t n = end - 2;
    auto at = [&](size_t i) { return w[2 + i]; };
    if (shape == "box") {
        s.shape = Shape::Box;
        if (n != 6) throw Failure{"box expects X0 Y0 Z0 X1 Y1 Z1, got " + Count(n)};
        const char* names[6] = {"X0", "Y0", "Z0", "X1", "Y1", "Z1"};
        float v[6];
        for (size_t i = 0; i < 6; ++i) v[i] = Coordinate(at(i), names[i]);
        for (int k = 0; k < 3; ++k) {
            // Equal coordinates on an axis would give a flat box. Otherwise min and max order the
            // corners, so X0=5, X1=2 gives lo 2, hi 5.
            if (v[k] == v[k + 3])
                throw Failure{std::string("box has no volume: ") + names[k] + " equals " + names[k + 3]};
            s.lo[k] = std::min(v[k], v[k + 3]);
            s.hi[k] = std::max(v[k], v[k + 3]);
        }
    } else if (shape == "cylinder" || shape == "cone") {
        const bool cone = shape == "cone";
        s.shape = cone ? Shape::Cone : Shape::Cylinder;
        // need leaves out the optional N. A cylinder with 6 numbers reads its sixth as the segment
        // count.
        const size_t need = cone ? 6 : 5;
        if (n != need && n != need + 1)
            throw Failure{cone ? "cone expects X Y Z0 Z1 R0 R1 [N], got " + Count(n)
                               : "cylinder expects X Y Z0 Z1 R [N], got " + Count(n)};
        s.x = Coordinate(at(0), "X");
        s.y = Coordinate(at(1), "Y");
        s.z0 = Coordinate(at(2), "Z0");
        s.z1 = Coordinate(at(3), "Z1");
        if (s.z0 == s.z1) throw Failure{std::string(shape) + " has no height: Z0 equals Z1"};
        if (cone) {
            s.r0 = Number(at(4), "R0", 0, kMaxCoordinate, "0 to 1000000");
            s.r1 = Number(at(5), "R1", 0, kMaxCoordinate, "0 to 1000000");
            if (s.r0 == 0 && s.r1 == 0) throw Failure{"cone has no volume: R0 and R1 are both 0"};
        } else {
            s.r0 = s.r1 = Number(at(4), "R", 0, kMaxCoordinate, "0 to 1000000");
            if (s.r0 == 0) throw Failure{"cylinder has no volume: R is 0"};
        }
        if (n == need + 1) s.segments = Segments(at(need));
        // The radii are swapped together with the heights so each radius stays at its own end.
        // Cone Z0=4 Z1=0 R0=1 R1=3 becomes z0=0 r0=3, z1=4 r1=1.
        if (s.z0 > s.z1) {
            std::swap(s.z0, s.z1);
            std::swap(s.r0, s.r1);
        }
    } else {
        throw Failure{"expected box, cylinder or cone after " + std::string(w[0]) + ", got " + Quoted(shape)};
    }
    // end + 1 skips the word "color" itself.
    if (end < w.size()) ReadColor(w, end + 1, s);
    return s;
}

void ReadView(const Line& line, Scene& scene) {
    const auto& w = line.words;
    // The reported count leaves out the word "view".
    if (w.size() != 7) throw Failure{"view expects EX EY EZ CX CY CZ, got " + Count(w.size() - 1)};
    const char* names[6] = {"EX", "EY", "EZ", "CX", "CY", "CZ"};
    float v[6];
    for (size_t i = 0; i < 6; ++i) v[i] = Coordinate(w[i + 1], names[i]);
    if (v[0] == v[3] && v[1] == v[4] && v[2] == v[5]) throw Failure{"view: the eye is the point looked at"};
    // The duplicate check comes after the numbers are parsed, so a second view with a bad number
    // reports the number instead.
    if (scene.hasView) throw Failure{"a second view; the first is on line " + std::to_string(scene.viewLine)};
    std::copy(v, v + 3, scene.eye);
    std::copy(v + 3, v + 6, scene.centre);
    scene.hasView = true;
    scene.viewLine = line.number;
}

}  // namespace

// Lines are numbered from 1. A final '\n' adds no empty line, because the loop stops once start
// reaches the text's size.
SceneParse ParseScene(std::string_view text, std::string_view fileName) {
    SceneParse result;
    Scene& scene = result.scene;
    size_t errorCount = 0;
    int32_t number = 0;
    for (size_t start = 0; start < text.size();) {
        ++number;
        size_t eol = text.find('\n', start);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view raw = text.substr(start, eol - start);
        start = eol + 1;
        // A '#' anywhere, even inside a word, ends the statement.
        if (const size_t hash = raw.find('#'); hash != std::string_view::npos) raw = raw.substr(0, hash);
        const Line line{fileName, number, SplitWords(raw)};
        if (line.words.empty()) continue;
        try {
            const std::string_view head = line.words[0];
            if (head == "A" || head == "B" || head == "C") {
                Solid s = ReadSolid(line);
                // The limit is checked after parsing, so a malformed 1025th line reports its own
                // fault rather than the count.
                if (scene.solids.size() >= static_cast<size_t>(kMaxSolids))
                    throw Failure{"more than " + std::to_string(kMaxSolids) + " solids"};
                scene.solids.push_back(s);
            } else if (head == "view") {
                ReadView(line, scene);
            } else {
                throw Failure{"expected A, B, C or view, got " + Quoted(head)};
            }
        } catch (const Failure& f) {
            // Every error is counted, but only the first kMaxReportedErrors are kept. With 25 bad
            // lines there are 20 messages plus "5 more bad lines not shown".
            if (++errorCount <= static_cast<size_t>(kMaxReportedErrors))
                result.errors.push_back(std::string(fileName) + ":" + std::to_string(number) + ": " + f.message);
        }
    }
    if (errorCount > static_cast<size_t>(kMaxReportedErrors))
        result.errors.push_back(std::string(fileName) + ": " + std::to_string(errorCount - kMaxReportedErrors) +
                                " more bad lines not shown");
    // This drops any solids from good lines, so a refused file yields no partial scene.
    if (!result.ok()) result.scene = Scene{};
    return result;
}

std::string ReadSceneText(const std::string& path, std::string& text) {
    namespace fs = std::filesystem;
    text.clear();
    auto fail = [&](const std::string& why) {
        text.clear();
        return path + ": " + why;
    };
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    // A missing file reports no error code from status, so it is given ENOENT's message here.
    if (ec || !fs::exists(st)) {
        if (!ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
        return fail("cannot read the file: " + ec.message());
    }
    // A folder or a pipe is no scene file (and a pipe could block the reader).
    if (!fs::is_regular_file(st)) return fail("not a regular file");
    const uintmax_t size = fs::file_size(path, ec);
    if (ec) return fail("cannot read the file: " + ec.message());
    if (size > kMaxFileBytes) return fail("larger than 16 MiB; not a scene file");
    // errno is cleared so a stale value is not reported. EIO stands in when the failed open leaves
    // errno at 0.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(std::string("cannot read the file: ") + std::strerror(errno ? errno : EIO));
    // The file may have grown since its size was looked at.
    char buf[65536];
    // read() fails on the short last chunk, but gcount() is still positive, so that tail is
    // appended before the loop ends.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<size_t>(in.gcount()));
        if (text.size() > kMaxFileBytes) return fail("larger than 16 MiB; not a scene file");
    }
    // Normal end of file sets only eof and fail, so bad() alone marks a real read error.
    if (in.bad()) return fail(std::string("cannot read the file: ") + std::strerror(errno ? errno : EIO));
    return {};
}

SceneParse ReadSceneFile(const std::string& path) {
    std::string text;
    if (std::string failure = ReadSceneText(path, text); !failure.empty()) {
        SceneParse result;
        result.errors.push_back(std::move(failure));
        return result;
    }
    return ParseScene(text, path);
}

// For a cylinder or cone, the square of the larger radius bounds every rim point in x and y. For
// example, x=0 with radii 1 and 3 spans -3 to 3. The z range relies on ReadSolid having ordered z0
// < z1.
void SolidBounds(const Solid& s, float lo[3], float hi[3]) {
    if (s.shape == Shape::Box) {
        std::copy(s.lo, s.lo + 3, lo);
        std::copy(s.hi, s.hi + 3, hi);
        return;
    }
    const float r = std::max(s.r0, s.r1);
    lo[0] = s.x - r;
    lo[1] = s.y - r;
    lo[2] = s.z0;
    hi[0] = s.x + r;
    hi[1] = s.y + r;
    hi[2] = s.z1;
}

}  // namespace orvane::scene
