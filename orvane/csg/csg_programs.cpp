// Programs of one shader: compiled from source once, then kept on disk as
// the driver's own binaries (GL 4.1 program binaries) and loaded from there
// by later processes. The file holds the source and the driver's identity
// beside the binary, so a program is only ever loaded for the very source
// it was built from; anything else in the file sends Link back to the
// compiler, which then writes the file anew.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "orvane/csg/csg_gl.h"
#include "orvane/platform/platform.h"

namespace orvane::csggl {
namespace {

struct BinaryCalls {
    bool looked = false;
    bool usable = false;
    PFNGLGETPROGRAMBINARYPROC GetProgramBinary = nullptr;
    PFNGLPROGRAMBINARYPROC ProgramBinary = nullptr;
    PFNGLPROGRAMPARAMETERIPROC ProgramParameteri = nullptr;
};

const BinaryCalls& Binaries() {
    static BinaryCalls b;
    if (!b.looked) {
        b.looked = true;
        auto get = [](const char* name) { return platform::wglGetProcAddress(name); };
        b.GetProgramBinary = reinterpret_cast<PFNGLGETPROGRAMBINARYPROC>(get("glGetProgramBinary"));
        b.ProgramBinary = reinterpret_cast<PFNGLPROGRAMBINARYPROC>(get("glProgramBinary"));
        b.ProgramParameteri = reinterpret_cast<PFNGLPROGRAMPARAMETERIPROC>(get("glProgramParameteri"));
        b.usable = b.GetProgramBinary && b.ProgramBinary && b.ProgramParameteri;
    }
    return b;
}

ProgramCacheCounts g_counts;

constexpr char kMagic[8] = {'O', 'R', 'V', 'P', 'R', 'O', 'G', '1'};
struct FileHeader {
    char magic[8];
    uint32_t kind;
    uint32_t format;
    uint32_t identityBytes;
    uint32_t sourceBytes;
    uint32_t binaryBytes;
    uint32_t reserved;
    uint64_t binarySum;
};
static_assert(sizeof(FileHeader) == 40, "file layout");
// Far beyond any program of ours; a larger length in a file is damage.
constexpr size_t kMostBytes = size_t{64} << 20;

uint64_t Fnv1a(uint64_t h, const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}
constexpr uint64_t kFnvStart = 0xcbf29ce484222325ull;

std::string GlString(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}

// The driver and its version: a binary is only offered to the one that made it.
std::string Identity() {
    return GlString(GL_VENDOR) + "\n" + GlString(GL_RENDERER) + "\n" + GlString(GL_VERSION);
}

std::string FileName(GLenum kind, const std::string& identity, const std::string& source) {
    const uint32_t k = kind;
    uint64_t h = Fnv1a(kFnvStart, identity.data(), identity.size() + 1);
    h = Fnv1a(h, &k, sizeof k);
    h = Fnv1a(h, source.data(), source.size());
    static const char kHex[] = "0123456789abcdef";
    std::string name(16, '0');
    for (int i = 15; i >= 0; --i, h >>= 4) name[size_t(i)] = kHex[h & 15];
    return name + ".bin";
}

bool FormatOffered(GLenum format) {
    GLint n = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &n);
    if (n <= 0) return false;
    std::vector<GLint> formats(size_t(n), 0);
    glGetIntegerv(GL_PROGRAM_BINARY_FORMATS, formats.data());
    for (GLint f : formats)
        if (GLenum(f) == format) return true;
    return false;
}

// The kept program for this source, or 0. `refused` says a file was there
// but could not be used.
GLuint LoadKept(const std::filesystem::path& path, GLenum kind, const std::string& identity,
                const std::string& source, bool& refused) {
    refused = false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    refused = true;
    FileHeader h{};
    if (!in.read(reinterpret_cast<char*>(&h), sizeof h)) return 0;
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.kind != kind || h.identityBytes != identity.size() ||
        h.sourceBytes != source.size() || h.binaryBytes == 0 || h.binaryBytes > kMostBytes)
        return 0;
    std::vector<char> rest(size_t(h.identityBytes) + h.sourceBytes + h.binaryBytes);
    if (!in.read(rest.data(), std::streamsize(rest.size())) || in.peek() != std::ifstream::traits_type::eof())
        return 0;
    const char* binary = rest.data() + h.identityBytes + h.sourceBytes;
    if (std::memcmp(rest.data(), identity.data(), identity.size()) != 0 ||
        std::memcmp(rest.data() + h.identityBytes, source.data(), source.size()) != 0 ||
        Fnv1a(kFnvStart, binary, h.binaryBytes) != h.binarySum || !FormatOffered(h.format))
        return 0;
    const Gl43Calls& gl = Gl43();
    const GLuint p = gl.CreateProgram();
    Binaries().ProgramBinary(p, h.format, binary, GLsizei(h.binaryBytes));
    GLint ok = 0;
    gl.GetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        gl.DeleteProgram(p);
        return 0;
    }
    refused = false;
    return p;
}

// Writes the program's binary under a name of its own, then renames it into
// place, so that a process reading the file never sees half of it.
bool Keep(const std::filesystem::path& dir, const std::string& name, GLenum kind, const std::string& identity,
          const std::string& source, GLuint program) {
    GLint length = 0;
    Gl43().GetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0 || size_t(length) > kMostBytes) return false;
    const size_t head = sizeof(FileHeader) + identity.size() + source.size();
    std::vector<char> file(head + size_t(length));
    GLsizei got = 0;
    GLenum format = 0;
    Binaries().GetProgramBinary(program, length, &got, &format, file.data() + head);
    if (got <= 0 || got > length) return false;
    file.resize(head + size_t(got));
    FileHeader h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.kind = kind;
    h.format = format;
    h.identityBytes = uint32_t(identity.size());
    h.sourceBytes = uint32_t(source.size());
    h.binaryBytes = uint32_t(got);
    h.binarySum = Fnv1a(kFnvStart, file.data() + head, size_t(got));
    std::memcpy(file.data(), &h, sizeof h);
    std::memcpy(file.data() + sizeof h, identity.data(), identity.size());
    std::memcpy(file.data() + sizeof h + identity.size(), source.data(), source.size());

    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return false;
    static std::mt19937_64 pick{std::random_device{}()};
    const std::filesystem::path part = dir / (name + "." + std::to_string(pick()) + ".part");
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out || !out.write(file.data(), std::streamsize(file.size())) || !out.flush()) {
            out.close();
            std::filesystem::remove(part, ec);
            return false;
        }
    }
    std::filesystem::rename(part, dir / name, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        return false;
    }
    return true;
}

// At most kMostKept files: past that, the ones least recently used go (a
// load sets a file's time), down to three quarters of it. Only after a new
// file is written, which follows a compilation, so seldom.
constexpr size_t kMostKept = 1024;

void Prune(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::pair<fs::file_time_type, fs::path>> files;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".bin") continue;
        std::error_code timeError;
        const fs::file_time_type t = fs::last_write_time(it->path(), timeError);
        if (!timeError) files.emplace_back(t, it->path());
    }
    if (files.size() <= kMostKept) return;
    std::sort(files.begin(), files.end());
    for (size_t i = 0; i + kMostKept * 3 / 4 < files.size(); ++i) fs::remove(files[i].second, ec);
}

GLuint Compile(GLenum kind, const std::string& source, bool retrievable, std::string& log) {
    const Gl43Calls& gl = Gl43();
    char buf[2048] = {};
    const GLuint s = gl.CreateShader(kind);
    const char* text = source.c_str();
    gl.ShaderSource(s, 1, &text, nullptr);
    gl.CompileShader(s);
    GLint ok = 0;
    gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) gl.GetShaderInfoLog(s, sizeof buf, nullptr, buf);
    GLuint p = 0;
    if (ok) {
        p = gl.CreateProgram();
        gl.AttachShader(p, s);
        if (retrievable) Binaries().ProgramParameteri(p, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
        gl.LinkProgram(p);
        gl.GetProgramiv(p, GL_LINK_STATUS, &ok);
        if (!ok) gl.GetProgramInfoLog(p, sizeof buf, nullptr, buf);
    }
    gl.DeleteShader(s);
    if (ok) return p;
    if (p) gl.DeleteProgram(p);
    log = buf;
    return 0;
}

}  // namespace

std::string ProgramCacheDirectory() {
    if (const char* set = std::getenv("ORVANE_PROGRAM_CACHE"); set && set[0]) {
        if (std::strcmp(set, "off") == 0) return {};
        return set;
    }
    const std::string base = platform::UserCacheDirectory();
    if (base.empty()) return {};
    return (std::filesystem::path(base) / "orvane" / "programs").string();
}

const ProgramCacheCounts& ProgramCache() { return g_counts; }

GLuint Link(GLenum kind, const std::string& source, std::string& log) {
    GLint formats = 0;
    if (Binaries().usable) glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    const std::string dir = formats > 0 ? ProgramCacheDirectory() : std::string();
    std::string identity, name;
    if (!dir.empty()) {
        identity = Identity();
        name = FileName(kind, identity, source);
        bool refused = false;
        const std::filesystem::path path = std::filesystem::path(dir) / name;
        if (const GLuint p = LoadKept(path, kind, identity, source, refused)) {
            ++g_counts.loaded;
            std::error_code ec;
            std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now(), ec);
            return p;
        }
        if (refused) ++g_counts.refused;
    }
    const GLuint p = Compile(kind, source, !dir.empty(), log);
    ++g_counts.compiled;
    if (p && !dir.empty() && Keep(dir, name, kind, identity, source, p)) {
        ++g_counts.stored;
        Prune(dir);
    }
    return p;
}

}  // namespace orvane::csggl
