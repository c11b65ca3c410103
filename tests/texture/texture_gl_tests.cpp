// Texture uploads on a headless GL context: what GL holds afterwards is read back with
// glGetTexImage and the level parameters; the order of the loaders' GL calls is recorded.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "gl_context.h"
#include "gl_recorder.h"
#include "orvane/texture/textures.h"
#include "texture_files.h"

using namespace orvane;
using namespace texturetest;

namespace {

constexpr GLenum kBGRA = 0x80E1;

// Starts at -1 so that a query GL does not answer shows up as -1 rather than as a plausible value;
// TexParam and Integer do the same.
GLint LevelParam(GLint level, GLenum pname) {
    GLint v = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, pname, &v);
    return v;
}

GLint TexParam(GLenum pname) {
    GLint v = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, pname, &v);
    return v;
}

GLint Integer(GLenum pname) {
    GLint v = -1;
    glGetIntegerv(pname, &v);
    return v;
}

// The bound texture's level as red, green, blue, alpha bytes, row t = 0 first.
Bytes TexImage(GLint level = 0) {
    // The size comes from GL itself, so the buffer matches what is stored; a missing level reports
    // width 0 and yields an empty buffer.
    const GLint w = LevelParam(level, GL_TEXTURE_WIDTH), h = LevelParam(level, GL_TEXTURE_HEIGHT);
    Bytes out(static_cast<size_t>(w) * h * 4);
    // Rows are read back with no padding to match the w*h*4 buffer; this changes pack state only,
    // not the unpack state the tests check.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

// Counts occurrences, since each search resumes one character past the previous hit; used to count
// "Orvane:" warnings on standard error.
int CountLines(const std::string& text, const std::string& needle) {
    int n = 0;
    for (size_t p = text.find(needle); p != std::string::npos; p = text.find(needle, p + 1)) ++n;
    return n;
}

class TextureGL : public testing::Test {
protected:
    // The slot tables and filter globals belong to the library and are shared by all tests, so
    // they are reset both before and after each one.
    void SetUp() override { ResetTables(); }
    void TearDown() override { ResetTables(); }
    static void ResetTables() {
        // Zero marks a slot never loaded, and selecting such a slot binds texture 0.
        std::memset(TEXTUREID2, 0, sizeof TEXTUREID2);
        for (TGATEXTURE& t : TEXTURETGA2) t = TGATEXTURE{};
        GL_MIN_FILTER = GL_LINEAR;
        GL_MAG_FILTER = GL_LINEAR;
    }
    std::string Bmp(const std::string& name, const BmpFile& f) { return dir.Write(name, BuildBmp(f)); }

    // A 16 x 16 headless context for each test; the draw test indexes its read-back pixels with
    // that width of 16.
    orvane::test::HeadlessGL gl{16, 16};
    ScratchDir dir;
};


// ---- BMP uploads -----------------------------------------------------------------------

class BmpUpload : public TextureGL, public testing::WithParamInterface<PatternCase> {};

// Each case is written as a file and loaded into slot 7 over unfriendly unpack state, then the GL
// state, level parameters and every texel are checked.
TEST_P(BmpUpload, ImageParametersAndStateAsLoaded) {
    const PatternCase& c = GetParam();
    const BmpFile f = PatternFile(c);
    const std::string path = Bmp("t.bmp", f);
    // GL texture heights are positive whatever the file order, so a top-down file of height -2
    // gives 2 rows.
    const int32_t rows = c.height < 0 ? -c.height : c.height;

    // Unpack state left by someone else must not disturb the load, and the load leaves its own.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 3);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 1);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 1);
    // Unbinding and disabling first shows that the load itself binds the new texture and enables
    // texturing.
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    testing::internal::CaptureStderr();
    TEXTURELOADID(path.c_str(), 7);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CountLines(err, "Orvane:"), 0) << err;

    ASSERT_NE(TEXTUREID2[7], 0u);
    EXPECT_EQ(static_cast<GLuint>(Integer(GL_TEXTURE_BINDING_2D)), TEXTUREID2[7]);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    // The BMP loader is expected to leave the default unpack values in place, not to restore the
    // caller's values as the TGA loader does.
    EXPECT_EQ(Integer(GL_UNPACK_ALIGNMENT), 4);
    EXPECT_EQ(Integer(GL_UNPACK_ROW_LENGTH), 0);
    EXPECT_EQ(Integer(GL_UNPACK_SKIP_ROWS), 0);
    EXPECT_EQ(Integer(GL_UNPACK_SKIP_PIXELS), 0);
    EXPECT_EQ(TexParam(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(TexParam(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(TexParam(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(TexParam(GL_TEXTURE_WRAP_T), GL_REPEAT);

    EXPECT_EQ(LevelParam(0, GL_TEXTURE_WIDTH), c.width);
    EXPECT_EQ(LevelParam(0, GL_TEXTURE_HEIGHT), rows);
    // Width 0 at level 1 shows that no mipmaps are built under the default GL_LINEAR minifying
    // filter.
    EXPECT_EQ(LevelParam(1, GL_TEXTURE_WIDTH), 0) << "a one-level texture";
    EXPECT_EQ(LevelParam(0, GL_TEXTURE_RED_SIZE), 8);
    EXPECT_EQ(LevelParam(0, GL_TEXTURE_ALPHA_SIZE), c.bits == 32 ? 8 : 0);
    const GLint internal = LevelParam(0, GL_TEXTURE_INTERNAL_FORMAT);
    // A 24-bit image may be uploaded with the component count 3 as its internal format, which a
    // driver can report as 3, GL_RGB or GL_RGB8.
    if (c.bits == 24)
        EXPECT_TRUE(internal == 3 || internal == GL_RGB || internal == GL_RGB8) << internal;
    else
        EXPECT_TRUE(internal == GL_RGBA || internal == GL_RGBA8) << internal;

    // Texture row t is stored row t: the file's first row (the picture's bottom row for a
    // bottom-up file) at t = 0, nothing flipped. Each texel red, green, blue from the file's
    // blue-green-red bytes; a 32-bit file's fourth byte as alpha, unless the file has
    // channel masks but none for alpha: then it is opaque.
    const bool opaque = c.compression != 0 && (c.masks.size() < 4 || c.masks[3] == 0);
    const Bytes tex = TexImage();
    for (int32_t t = 0; t < rows; ++t)
        for (int32_t s = 0; s < c.width; ++s) {
            // The texture is read back packed, so texel (s, t) starts at (t*width + s)*4.
            const uint8_t* p = &tex[(static_cast<size_t>(t) * c.width + s) * 4];
            // Red is file channel 2 because the file stores blue, green, red: at t 0, s 1 red must
            // be PatternByte(0, 1, 2) = 7.
            ASSERT_EQ(p[0], PatternByte(t, s, 2)) << "t " << t << " s " << s;
            ASSERT_EQ(p[1], PatternByte(t, s, 1)) << "t " << t << " s " << s;
            ASSERT_EQ(p[2], PatternByte(t, s, 0)) << "t " << t << " s " << s;
            ASSERT_EQ(p[3], c.bits == 32 && !opaque ? PatternByte(t, s, 3) : 255) << "t " << t << " s " << s;
        }
}

// With widths 1 to 7, the 24-bit rows need 0 to 3 padding bytes; the list also covers a top-down
// file, a 124-byte header, and 32-bit bitfield files with and without an alpha mask. The lambda
// names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Files, BmpUpload,
    testing::Values(PatternCase{"w1_24", 1, 1, 24, 40, 0, {}}, PatternCase{"w2_24", 2, 2, 24, 40, 0, {}},
                    PatternCase{"w3_24", 3, 3, 24, 40, 0, {}}, PatternCase{"w4_24", 4, 2, 24, 40, 0, {}},
                    PatternCase{"w5_24_topdown", 5, -2, 24, 40, 0, {}},
                    PatternCase{"w7_24_v5", 7, 3, 24, 124, 0, {}}, PatternCase{"w3_32", 3, 2, 32, 40, 0, {}},
                    PatternCase{"w2_32_bitfields_v4", 2, 2, 32, 108, 3,
                                  {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
                    PatternCase{"w2_32_bitfields_without_alpha", 2, 2, 32, 40, 3,
                                  {0x00FF0000, 0x0000FF00, 0x000000FF}}),
    [](const testing::TestParamInfo<PatternCase>& i) { return std::string(i.param.name); });

// Drawn on a quad with t = 0 at the bottom, a bottom-up file shows the right way up: its
// first stored row, the picture's bottom row, lands at the bottom of the screen.
TEST_F(TextureGL, BottomUpFileDrawsItsBottomRowAtTZero) {
    BmpFile f;
    f.width = 2;
    f.height = 2;
    // Stored row 0 (bottom): red, green. Stored row 1 (top): blue, white.
    f.pixels = {0, 0, 255, 0, 255, 0, 0, 0, /**/ 255, 0, 0, 255, 255, 255, 0, 0};
    const std::string path = Bmp("quad.bmp", f);
    // Nearest filtering keeps each quarter of the quad one pure colour, so the sampled pixels can
    // be compared exactly.
    GL_MIN_FILTER = GL_NEAREST;
    GL_MAG_FILTER = GL_NEAREST;
    TEXTURELOADID(path.c_str(), 0);
    // Identity matrices map the quad's corners at -1 and 1 onto the whole 16 x 16 surface.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // With GL_REPLACE, texel colours are drawn unchanged by the current vertex colour.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    TEXTURESELECTID(0);
    TEXTUREON();
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    const std::vector<uint8_t> rgba = gl.ReadRGBA();  // row 0 = bottom of the screen
    // Takes the red, green and blue bytes of pixel (x, y); (4, 4) and (12, 12) lie in the middle
    // of opposite quarters.
    auto at = [&](int x, int y) { return Bytes(&rgba[(y * 16 + x) * 4], &rgba[(y * 16 + x) * 4] + 3); };
    EXPECT_EQ(at(4, 4), (Bytes{255, 0, 0}));     // bottom left: red
    EXPECT_EQ(at(12, 4), (Bytes{0, 255, 0}));    // bottom right: green
    EXPECT_EQ(at(4, 12), (Bytes{0, 0, 255}));    // top left: blue
    EXPECT_EQ(at(12, 12), (Bytes{255, 255, 255}));  // top right: white
}

// Exactly twelve calls are expected: enable, name, bind, four unpack settings, four parameters,
// upload; the 4 x 2 24-bit image gives width 4, height 2 and internal format 3.
TEST_F(TextureGL, BmpLoadMakesTheGlCallsInOrder) {
    const std::string path = Bmp("a.bmp", PatternFile(4, 2, 24));
    StartGlRecording();
    TEXTURELOADID(path.c_str(), 0);
    const std::vector<std::string> calls = StopGlRecording();
    // The texture name is whatever GL handed out, so the expected bind line is built from the slot
    // after the load.
    const std::string name = std::to_string(TEXTUREID2[0]);
    const std::vector<std::string> expected = {
        "glEnable(GL_TEXTURE_2D)",
        "glGenTextures(1)",
        "glBindTexture(GL_TEXTURE_2D, " + name + ")",
        "glPixelStorei(GL_UNPACK_ALIGNMENT, 4)",
        "glPixelStorei(GL_UNPACK_ROW_LENGTH, 0)",
        "glPixelStorei(GL_UNPACK_SKIP_ROWS, 0)",
        "glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0)",
        "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR)",
        "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR)",
        "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT)",
        "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT)",
        "glTexImage2D(GL_TEXTURE_2D, 0, 3, 4, 2, 0, GL_RGB, GL_UNSIGNED_BYTE)",
    };
    EXPECT_EQ(calls, expected);
}

TEST_F(TextureGL, BmpMipmapsUseTheImageFormatAndComponents) {
    GL_MIN_FILTER = GL_LINEAR_MIPMAP_LINEAR;
    GL_MAG_FILTER = GL_NEAREST;
    struct Case {
        uint16_t bits;
        const char* upload;
        const char* mipmaps;
    };
    // 24-bit files upload as RGB with 3 components; 32-bit files keep the file's BGRA byte order
    // with GL_RGBA storage. The mipmap builder gets the same pixel format, with 3 or 4 components.
    const Case cases[] = {
        {24, "glTexImage2D(GL_TEXTURE_2D, 0, 3, 4, 4, 0, GL_RGB, GL_UNSIGNED_BYTE)",
         "gluBuild2DMipmaps(GL_TEXTURE_2D, 3, 4, 4, GL_RGB, GL_UNSIGNED_BYTE)"},
        {32, "glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_BGRA, GL_UNSIGNED_BYTE)",
         "gluBuild2DMipmaps(GL_TEXTURE_2D, 4, 4, 4, GL_BGRA, GL_UNSIGNED_BYTE)"},
    };
    // Both cases reuse m.bmp and slot 1, and each load replaces the slot's texture.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        const std::string path = Bmp("m.bmp", PatternFile(4, 4, c.bits));
        StartGlRecording();
        TEXTURELOADID(path.c_str(), 1);
        const std::vector<std::string> calls = StopGlRecording();
        // The upload and the mipmap build are the last two calls; indices 7 and 8 are the filters,
        // after enable, gen, bind and the four unpack calls.
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[calls.size() - 2], c.upload);
        EXPECT_EQ(calls.back(), c.mipmaps);
        EXPECT_EQ(calls[7], "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR)");
        EXPECT_EQ(calls[8], "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST)");

        EXPECT_EQ(TexParam(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
        // A 4 x 4 image has levels of width 4, 2 and 1.
        EXPECT_EQ(LevelParam(1, GL_TEXTURE_WIDTH), 2);
        EXPECT_EQ(LevelParam(2, GL_TEXTURE_WIDTH), 1);
        EXPECT_EQ(LevelParam(1, GL_TEXTURE_ALPHA_SIZE), c.bits == 32 ? 8 : 0);
        // Level 1 texel (0, 0) is the mean of the 2 x 2 block of stored rows 0-1, columns 0-1,
        // in red-green-blue order: the builder was given the right pixel format.
        const Bytes level1 = TexImage(1);
        // For red, the file channel is 2, and the four PatternByte values 3, 7, 67, 71 average 37;
        // a tolerance of 1 allows for the builder's rounding.
        for (int ch = 0; ch < 3; ++ch) {
            const int fileChannel = 2 - ch;
            const int sum = PatternByte(0, 0, fileChannel) + PatternByte(0, 1, fileChannel) +
                            PatternByte(1, 0, fileChannel) + PatternByte(1, 1, fileChannel);
            EXPECT_NEAR(level1[ch], sum / 4.0, 1.0) << "channel " << ch;
        }
    }
}

TEST_F(TextureGL, UnusableBmpFilesGiveANamedSlotWithoutImage) {
    // A socket exists as a file but cannot be opened for reading.
    const std::string socketPath = dir.Path("sock.bmp");
    // Binding creates the socket file at socketPath, which must fit in sun_path, hence the length
    // check.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    // The 8-, 4- and 1-bit files get tables of 256, 16 and 2 four-byte entries; their pixel rows
    // are only 0xEE filler, since PatternRows writes no bytes below 8 bits.
    BmpFile eightBit = PatternFile(4, 2, 8);
    eightBit.colorTable.assign(1024, 0x40);
    BmpFile fourBit = PatternFile(4, 2, 4);
    fourBit.colorTable.assign(64, 0x40);
    BmpFile oneBit = PatternFile(4, 2, 1);
    oneBit.colorTable.assign(8, 0x40);
    BmpFile core = PatternFile(2, 2, 24);
    core.headerSize = 12;
    BmpFile sixteen = PatternFile(2, 2, 16);
    // Dropping the last 5 bytes of a 3 x 3 file cuts into its final 12-byte row.
    Bytes cut = BuildBmp(PatternFile(3, 3, 24));
    cut.resize(cut.size() - 5);
    // This offset is only written into the header, and BuildBmp does not pad toward it, so it
    // points far past the end of the file.
    BmpFile farOffset = PatternFile(2, 2, 32);
    farOffset.offBits = 0x7FFFFFF0;
    BmpFile absurd = PatternFile(2, 2, 24);
    // A height of 0x40000000 with only two stored rows must be rejected as cut short.
    absurd.height = 0x40000000;
    // Twenty bytes that begin with a GIF signature instead of "BM".
    const Bytes notBmp = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes shortBmp = BuildBmp(PatternFile(2, 2, 24));
    // 30 bytes hold the 14-byte file header and only 16 bytes of the 40-byte information header.
    shortBmp.resize(30);

    struct Case {
        const char* name;
        std::string path;
        const char* warning;  // expected line on standard error, nullptr for none
    };
    // A nullptr warning means the file is refused with no "Orvane:" line at all, as for the core
    // header and the non-BMP file.
    const Case cases[] = {
        {"missing", dir.Path("absent.bmp"), "not found"},
        {"directory", dir.path, "not found"},
        {"8-bit", dir.Write("p8.bmp", BuildBmp(eightBit)), "p8.bmp is 8-bit; only 24- and 32-bit"},
        {"4-bit", dir.Write("p4.bmp", BuildBmp(fourBit)), "p4.bmp is 4-bit; only 24- and 32-bit"},
        {"1-bit", dir.Write("p1.bmp", BuildBmp(oneBit)), "p1.bmp is 1-bit; only 24- and 32-bit"},
        {"core header", dir.Write("core.bmp", BuildBmp(core)), nullptr},
        {"16-bit", dir.Write("s16.bmp", BuildBmp(sixteen)), "s16.bmp is 16-bit; only 24- and 32-bit"},
        {"not a BMP", dir.Write("gif.bmp", notBmp), nullptr},
        {"shorter than headers", dir.Write("short.bmp", shortBmp), "shorter than a BMP information header"},
        {"cannot be opened", socketPath, "cannot open"},
        {"24-bit cut short", dir.Write("cut.bmp", cut), "cannot be decoded (file is cut short)"},
        {"32-bit offset past end", dir.Write("off.bmp", BuildBmp(farOffset)),
         "cannot be decoded (pixel offset outside the file)"},
        {"24-bit absurd height", dir.Write("tall.bmp", BuildBmp(absurd)), "cannot be decoded (file is cut short)"},
    };
    BoxCatcher boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the slot first shows that each failed load still stores a new texture name in
        // it.
        TEXTUREID2[2] = 0;
        testing::internal::CaptureStderr();
        TEXTURELOADID(c.path.c_str(), 2);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(CountLines(err, "Orvane:"), c.warning ? 1 : 0) << err;
        if (c.warning) {
            EXPECT_NE(err.find(c.warning), std::string::npos) << err;
        }
        // Every failure still leaves a generated, bound texture with no level 0 image, the default
        // wrap mode and an unpack alignment of 4.
        ASSERT_NE(TEXTUREID2[2], 0u);
        EXPECT_TRUE(glIsTexture(TEXTUREID2[2]));
        EXPECT_EQ(static_cast<GLuint>(Integer(GL_TEXTURE_BINDING_2D)), TEXTUREID2[2]);
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_EQ(LevelParam(0, GL_TEXTURE_WIDTH), 0) << "an image was uploaded";
        EXPECT_EQ(TexParam(GL_TEXTURE_WRAP_T), GL_REPEAT);
        EXPECT_EQ(Integer(GL_UNPACK_ALIGNMENT), 4);
    }
    // Failures are reported on standard error only, never through a message box.
    EXPECT_TRUE(boxes.boxes().empty());
    ::close(sock);
}

// The depth comes from the headers alone: an 8-bit file reads 8 even though it cannot be loaded,
// while empty, two-byte and missing files give 0.
TEST_F(TextureGL, ProbeReadsTheDepthFromTheHeaders) {
    BmpFile v5 = PatternFile(2, 2, 32);
    v5.headerSize = 124;
    const struct {
        std::string path;
        int32_t depth;
    } cases[] = {
        {dir.Write("24.bmp", BuildBmp(PatternFile(3, 1, 24))), 24},
        {dir.Write("32v5.bmp", BuildBmp(v5)), 32},
        {dir.Write("8.bmp", BuildBmp(PatternFile(4, 1, 8))), 8},
        {dir.Write("empty.bmp", {}), 0},
        {dir.Write("bm.bmp", {'B', 'M'}), 0},
        {dir.Path("none.bmp"), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(GETBMPDEPTH(c.path.c_str()), c.depth) << c.path;
}

// Loading into a used slot generates a new name without deleting the earlier texture, which keeps
// its 2 x 2 image.
TEST_F(TextureGL, ReloadingASlotKeepsTheFirstTextureAlive) {
    const std::string first = Bmp("first.bmp", PatternFile(2, 2, 24));
    const std::string second = Bmp("second.bmp", PatternFile(4, 1, 32));
    TEXTURELOADID(first.c_str(), 3);
    const GLuint a = TEXTUREID2[3];
    TEXTURELOADID(second.c_str(), 3);
    const GLuint b = TEXTUREID2[3];
    EXPECT_NE(a, b);
    EXPECT_EQ(static_cast<GLuint>(Integer(GL_TEXTURE_BINDING_2D)), b);
    EXPECT_EQ(LevelParam(0, GL_TEXTURE_WIDTH), 4);
    ASSERT_TRUE(glIsTexture(a));
    glBindTexture(GL_TEXTURE_2D, a);
    EXPECT_EQ(LevelParam(0, GL_TEXTURE_WIDTH), 2);
}

TEST_F(TextureGL, SelectBindsTheSlotAndSwitchesOnlyFlipTexturing) {
    const std::string path = Bmp("s.bmp", PatternFile(2, 2, 24));
    TEXTURELOADID(path.c_str(), 4);
    // Unbinding first makes the check depend on TEXTURESELECTID binding the slot.
    glBindTexture(GL_TEXTURE_2D, 0);
    TEXTURESELECTID(4);
    EXPECT_EQ(static_cast<GLuint>(Integer(GL_TEXTURE_BINDING_2D)), TEXTUREID2[4]);

    TEXTUREOFF();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(static_cast<GLuint>(Integer(GL_TEXTURE_BINDING_2D)), TEXTUREID2[4]);
    TEXTUREON();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(static_cast<GLuint>(Integer(GL_TEXTURE_BINDING_2D)), TEXTUREID2[4]);

    // Slots never loaded bind texture 0, in either table.
    TEXTURESELECTID(500);
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), 0);
    TEXTURESELECTID(4);
    // Slot 200 is the last one of the TGA table and is still zero after ResetTables.
    TEXTURETGASELECTID(200);
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), 0);
}

// The count is in pixels: 3 pixels touch 9 bytes and the trailing 0xEE stays. A count of 0 or a
// null pointer must change nothing.
TEST(SwapRgb, ExchangesFirstAndThirdBytesOfBackToBackPixels) {
    Bytes b = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE};
    SWAPRGB(b.data(), 3);
    EXPECT_EQ(b, (Bytes{3, 2, 1, 6, 5, 4, 9, 8, 7, 0xEE}));
    SWAPRGB(b.data(), 0);
    SWAPRGB(nullptr, 5);
    EXPECT_EQ(b, (Bytes{3, 2, 1, 6, 5, 4, 9, 8, 7, 0xEE}));
}

// ---- TGA uploads -----------------------------------------------------------------------

TEST_F(TextureGL, Tga32BitUploadInCallOrderAndBufferReleased) {
    // A 2 x 2 uncompressed 32-bit file whose stored bytes are blue, green, red, alpha for each
    // pixel.
    const Bytes file = Cat(TgaHeader(2, 2, 2, 32),
                           Cat(Cat(Pix(1, 2, 3, 4), Pix(5, 6, 7, 8)), Cat(Pix(9, 10, 11, 12), Pix(13, 14, 15, 16))));
    const std::string path = dir.Write("rgba.tga", file);
    BoxCatcher boxes;
    StartGlRecording();
    TEXTURELOADTGAID(path.c_str(), 0);
    const std::vector<std::string> calls = StopGlRecording();
    TGATEXTURE& t = TEXTURETGA2[0];
    ASSERT_NE(t.TEXID, 0u);
    EXPECT_TRUE(boxes.boxes().empty());
    // Unlike the BMP loader, this one uploads before setting its parameters and records no unpack
    // calls.
    const std::vector<std::string> expected = {
        "glEnable(GL_TEXTURE_2D)",
        "glGenTextures(1)",
        "glBindTexture(GL_TEXTURE_2D, " + std::to_string(t.TEXID) + ")",
        "glTexImage2D(GL_TEXTURE_2D, 0, 4, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE)",
        "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR)",
        "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR)",
        "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT)",
        "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT)",
    };
    EXPECT_EQ(calls, expected);
    // The decoded buffer is released after the upload and its pointer cleared.
    EXPECT_EQ(t.IMAGEDATA, nullptr);
    EXPECT_EQ(t.BPP, 32u);
    EXPECT_EQ(t.WIDTH, 2u);
    EXPECT_EQ(t.HEIGHT, 2u);
    EXPECT_EQ(t.TYP, static_cast<uint32_t>(GL_RGBA));
    EXPECT_EQ(static_cast<GLuint>(Integer(GL_TEXTURE_BINDING_2D)), t.TEXID);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(LevelParam(0, GL_TEXTURE_ALPHA_SIZE), 8);
    // Each texel reads back with blue and red exchanged and alpha kept: file bytes 1, 2, 3, 4
    // become 3, 2, 1, 4.
    EXPECT_EQ(TexImage(), (Bytes{3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13, 16}));
    EXPECT_EQ(TEXTUREID2[0], 0u) << "TGA slot 0 is not BMP slot 0";
}

// Rows of 9 and 15 bytes are not multiples of 4, so the loader has to upload with a tighter
// alignment and then put back the caller's unpack values.
TEST_F(TextureGL, Tga24BitRowsNotFourByteAlignedUploadRightAndKeepUnpackState) {
    // 3 x 2 and 5 x 3: rows of 9 and 15 bytes.
    for (uint32_t w : {3u, 5u}) {
        SCOPED_TRACE(w);
        const uint32_t h = w == 3 ? 2 : 3;
        Bytes pixels;
        // Pixel i is stored as blue i, green 100, red 200+i, so its texel must read red 200+i,
        // green 100, blue i and alpha 255.
        for (uint32_t i = 0; i < w * h; ++i) pixels = Cat(pixels, Pix(static_cast<uint8_t>(i), 100, static_cast<uint8_t>(200 + i)));
        const std::string path = dir.Write("odd.tga", Cat(TgaHeader(2, w, h, 24), pixels));
        // Unpack state someone else left: it must hold again after the load.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 2);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 1);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 1);
        TEXTURELOADTGAID(path.c_str(), 9);
        EXPECT_EQ(Integer(GL_UNPACK_ALIGNMENT), 8);
        EXPECT_EQ(Integer(GL_UNPACK_ROW_LENGTH), 2);
        EXPECT_EQ(Integer(GL_UNPACK_SKIP_ROWS), 1);
        EXPECT_EQ(Integer(GL_UNPACK_SKIP_PIXELS), 1);
        // Defaults are put back before the read-back and the next width, which sets its own values
        // again.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        ASSERT_EQ(LevelParam(0, GL_TEXTURE_WIDTH), static_cast<GLint>(w));
        const Bytes tex = TexImage();
        for (uint32_t i = 0; i < w * h; ++i) {
            ASSERT_EQ(tex[i * 4 + 0], 200 + i) << "pixel " << i;
            ASSERT_EQ(tex[i * 4 + 1], 100) << "pixel " << i;
            ASSERT_EQ(tex[i * 4 + 2], i) << "pixel " << i;
            ASSERT_EQ(tex[i * 4 + 3], 255) << "pixel " << i;
        }
    }
}

TEST_F(TextureGL, TgaMipmapsInTheImageFormat) {
    GL_MIN_FILTER = GL_LINEAR_MIPMAP_LINEAR;
    Bytes pixels;
    // Sixteen pixels with red i*16 and zero green and blue.
    for (int i = 0; i < 16; ++i) pixels = Cat(pixels, Pix(0, 0, static_cast<uint8_t>(i * 16)));
    // Type 10 is run-length encoded; the packet byte 0x0F has its high bit clear, making a raw
    // packet of 16 pixels (low seven bits plus one).
    const std::string path = dir.Write("m.tga", Cat(TgaHeader(10, 4, 4, 24), Cat({0x0F}, pixels)));
    StartGlRecording();
    TEXTURELOADTGAID(path.c_str(), 1);
    const std::vector<std::string> calls = StopGlRecording();
    ASSERT_FALSE(calls.empty());
    // Index 3 follows enable, gen and bind, since this loader sets no unpack state before
    // uploading.
    EXPECT_EQ(calls[3], "glTexImage2D(GL_TEXTURE_2D, 0, 3, 4, 4, 0, GL_RGB, GL_UNSIGNED_BYTE)");
    EXPECT_EQ(calls.back(), "gluBuild2DMipmaps(GL_TEXTURE_2D, 3, 4, 4, GL_RGB, GL_UNSIGNED_BYTE)");
    EXPECT_EQ(LevelParam(2, GL_TEXTURE_WIDTH), 1);
    const Bytes level1 = TexImage(1);
    EXPECT_NEAR(level1[0], (0 + 16 + 64 + 80) / 4.0, 1.0);  // red of pixels 0, 1, 4, 5
    EXPECT_EQ(TEXTURETGA2[1].IMAGEDATA, nullptr);
}

// A run-length file of a few hundred bytes can declare a picture OpenGL cannot take: it is
// refused with the reader's size message before it is decoded, and nothing reaches GL.
TEST_F(TextureGL, TgaWiderThanTheLargestTextureIsRefusedBeforeDecoding) {
    // The width field of a TGA header is 16 bits, so max + 1 must stay below 65535 to be written
    // into it.
    const uint32_t max = static_cast<uint32_t>(Integer(GL_MAX_TEXTURE_SIZE));
    ASSERT_GT(max, 0u);
    ASSERT_LT(max, 65535u);
    // Makes a one-row run-length file from run packets of at most 128 pixels: byte 127 + n has the
    // high bit set and the count n. Width 300 gives packets of 128, 128 and 44.
    auto file = [](uint32_t width) {
        Bytes b = TgaHeader(10, width, 1, 24);
        for (uint32_t left = width; left > 0;) {
            const uint32_t n = std::min(left, 128u);
            b = Cat(b, Cat({static_cast<uint8_t>(127 + n)}, Pix(10, 20, 30)));
            left -= n;
        }
        return b;
    };
    const std::string fits = dir.Write("fits.tga", file(max));
    const std::string wide = dir.Write("wide.tga", file(max + 1));
    BoxCatcher boxes;

    // The file one pixel too wide must be refused before any GL call, with one box captioned
    // ERROR, leaving the slot empty.
    StartGlRecording();
    TEXTURELOADTGAID(wide.c_str(), 6);
    EXPECT_TRUE(StopGlRecording().empty()) << "GL was called for an image it cannot take";
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Invalid texture information");
    EXPECT_EQ(boxes.boxes()[0].caption, "ERROR");
    EXPECT_EQ(TEXTURETGA2[6].TEXID, 0u);
    EXPECT_EQ(TEXTURETGA2[6].IMAGEDATA, nullptr);
    EXPECT_EQ(TGAMAXSIZE, 0u) << "the limit outlived the load";

    // The largest size itself loads.
    TEXTURELOADTGAID(fits.c_str(), 6);
    // No new box for the file of exactly the largest width.
    EXPECT_EQ(boxes.boxes().size(), 1u);
    ASSERT_NE(TEXTURETGA2[6].TEXID, 0u);
    EXPECT_EQ(LevelParam(0, GL_TEXTURE_WIDTH), static_cast<GLint>(max));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureGL, TgaMissingOrBadFileLeavesTheSlot) {
    const std::string good = dir.Write("g.tga", Cat(TgaHeader(2, 1, 1, 24), {1, 2, 3}));
    TEXTURELOADTGAID(good.c_str(), 5);
    const GLuint loaded = TEXTURETGA2[5].TEXID;
    ASSERT_NE(loaded, 0u);
    glBindTexture(GL_TEXTURE_2D, 0);
    // A copy of the slot, compared field by field after each failed load.
    const TGATEXTURE before = TEXTURETGA2[5];
    auto unchanged = [&] {
        const TGATEXTURE& now = TEXTURETGA2[5];
        return now.TEXID == before.TEXID && now.BPP == before.BPP && now.WIDTH == before.WIDTH &&
               now.HEIGHT == before.HEIGHT && now.TYP == before.TYP && now.IMAGEDATA == before.IMAGEDATA;
    };

    BoxCatcher boxes;
    testing::internal::CaptureStderr();
    // A missing file warns once on standard error, raises no box, and leaves both the slot and the
    // binding untouched.
    TEXTURELOADTGAID(dir.Path("gone.tga").c_str(), 5);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(CountLines(err, "Orvane:"), 1) << err;
    EXPECT_NE(err.find("not found"), std::string::npos) << err;
    EXPECT_TRUE(unchanged()) << "a missing file changes nothing in the slot";
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), 0);

    // Type 3 is neither of the types 2 and 10 that load; it must raise a box captioned Invalid
    // Image with no GL calls, so the slot keeps the texture loaded first.
    const std::string bad = dir.Write("b.tga", Cat(TgaHeader(3, 1, 1, 8), {1}));
    StartGlRecording();
    TEXTURELOADTGAID(bad.c_str(), 5);
    EXPECT_TRUE(StopGlRecording().empty()) << "a failed load makes no GL call";
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, "Invalid Image");
    EXPECT_EQ(TEXTURETGA2[5].TEXID, loaded);
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), 0);
}

}  // namespace
