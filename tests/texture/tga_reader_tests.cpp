// The TGA reader without GL: every file of the table is read from a file on disk and from
// a byte buffer, and must give the same result, message and caption either way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "alloc_recorder.h"
#include "orvane/platform/platform.h"
#include "orvane/texture/tga.h"
#include "texture_files.h"

using namespace orvane;
using namespace texturetest;

namespace {

// Values TYP must hold after a load: a 24-bit image reports kRGB and any other depth kRGBA, as the
// check in TableOfFiles shows.
constexpr uint32_t kRGB = 0x1907, kRGBA = 0x1908;

// Joins times copies of unit; a times of zero or less gives an empty buffer. Repeat(Pix(2, 2, 2),
// 4) gives twelve bytes.
Bytes Repeat(const Bytes& unit, int times) {
    Bytes b;
    for (int i = 0; i < times; ++i) b.insert(b.end(), unit.begin(), unit.end());
    return b;
}

// Takes the buffer by value and resizes the copy to n bytes; the table uses it only to cut a
// header short, to 11, 12 or 17 of its 18 bytes.
Bytes First(Bytes b, size_t n) {
    b.resize(n);
    return b;
}

// 128 distinct literal pixels, and the decoded image they give.
Bytes Literal128() {
    Bytes b;
    // i runs 0 to 127, so the third byte 255 - i runs 255 down to 128 and no two pixels are alike:
    // a repeated or misplaced literal shows up in the comparison.
    for (int i = 0; i < 128; ++i) b = Cat(b, Pix(static_cast<uint8_t>(i), 7, static_cast<uint8_t>(255 - i)));
    return b;
}
Bytes Literal128Decoded() {
    Bytes b;
    // The expected output swaps the first and third byte of each input pixel, as every loading row
    // of the table does: Pix(i, 7, 255 - i) becomes {255 - i, 7, i}.
    for (int i = 0; i < 128; ++i) b = Cat(b, {static_cast<uint8_t>(255 - i), 7, static_cast<uint8_t>(i)});
    return b;
}

// One row of the table: the input bytes and what the reader must report for them, whichever source
// they are read from.
struct TgaCase {
    const char* name;
    Bytes file;
    const char* message;  // nullptr: loads
    // Caption of the one message box expected on failure; it is not compared when the file loads.
    const char* caption;
    Bytes image;          // decoded pixels when it loads
    // On failure these are compared only when width is non-zero, because some refusals come before
    // the info header is parsed.
    uint32_t width, height, bpp;
    size_t consumed;      // bytes the reader may take (0: not checked)
    bool imageAllocated;  // whether the image buffer may be allocated at all
};

// A 26-byte TGA 2.0 footer: eight zero bytes of offsets, the signature and a closing zero.
// Appended after the pixel data, it lets the consumed count show that the reader stops at the end
// of the image.
const Bytes kFooter = {0, 0, 0, 0, 0, 0, 0, 0, 'T', 'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O', 'N', '-', 'X', 'F', 'I', 'L', 'E', '.', 0};

// Builds the table that TableOfFiles walks. Its rows are files that load, run-length packets that
// fail, headers that are refused, and headers that promise more data than the file holds.
std::vector<TgaCase> Cases() {
    // Caption of most failure boxes; only the header refusals expect "Invalid Image" instead.
    const char* E = "ERROR";
    // TgaHeader gives the 18-byte header from type, width, height, depth and an optional
    // descriptor byte, so every consumed count starts at 18. Pixels come back with their first and
    // third bytes swapped: Pix(1, 2, 3, 4) reads as {3, 2, 1, 4}.
    const Bytes h2x2x32 = TgaHeader(2, 2, 2, 32);
    // A packet byte with its high bit set is a run: one pixel repeated (byte & 0x7F) + 1 times.
    // Otherwise byte + 1 literal pixels follow. So 0xFF gives 128 copies, 0x80 one, 0x7F 128
    // literals and 0x00 one. In rle_raw_one_pixel_too_long a 3-pixel run plus 4 literals exceed
    // the 3 x 2 = 6 pixels. The fourth literal is read before the count is checked, hence consumed
    // 18 + 4 + 1 + 12.
    std::vector<TgaCase> v = {
        // ---- files that load ----
        {"type2_32bit_2x2",
         Cat(h2x2x32, Cat(Cat(Pix(1, 2, 3, 4), Pix(5, 6, 7, 8)), Cat(Pix(9, 10, 11, 12), Pix(13, 14, 15, 16)))),
         nullptr, "", {3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13, 16}, 2, 2, 32, 18 + 16, true},
        {"type2_24bit_3x1_with_footer", Cat(TgaHeader(2, 3, 1, 24), Cat({1, 2, 3, 4, 5, 6, 7, 8, 9}, kFooter)),
         nullptr, "", {3, 2, 1, 6, 5, 4, 9, 8, 7}, 3, 1, 24, 18 + 9, true},
        {"origin_bits_ignored", Cat(TgaHeader(2, 1, 2, 24, 0x20), {1, 2, 3, 4, 5, 6}), nullptr, "",
         {3, 2, 1, 6, 5, 4}, 1, 2, 24, 0, true},
        {"rle_run_0xFF_128_copies", Cat(TgaHeader(10, 128, 1, 24), Cat({0xFF}, Pix(10, 20, 30))), nullptr, "",
         Repeat({30, 20, 10}, 128), 128, 1, 24, 18 + 4, true},
        {"rle_run_0x80_one_pixel", Cat(TgaHeader(10, 1, 1, 32), Cat({0x80}, Pix(10, 20, 30, 40))), nullptr, "",
         {30, 20, 10, 40}, 1, 1, 32, 18 + 5, true},
        {"rle_raw_0x7F_128_literals", Cat(TgaHeader(10, 64, 2, 24), Cat({0x7F}, Literal128())), nullptr, "",
         Literal128Decoded(), 64, 2, 24, 18 + 1 + 384, true},
        {"rle_raw_0x00_one_pixel", Cat(TgaHeader(10, 1, 1, 24), Cat({0x00}, Pix(1, 2, 3))), nullptr, "", {3, 2, 1},
         1, 1, 24, 18 + 4, true},
        {"rle_packets_end_on_last_pixel_across_rows",
         Cat(TgaHeader(10, 2, 3, 24),
             Cat(Cat({0x82}, Pix(1, 1, 1)), Cat({0x02}, Cat(Pix(2, 0, 0), Cat(Pix(3, 0, 0), Pix(4, 0, 0)))))),
         nullptr, "", {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4}, 2, 3, 24, 18 + 4 + 10, true},
        {"rle_footer_not_read", Cat(TgaHeader(10, 1, 1, 24), Cat(Cat({0x80}, Pix(1, 2, 3)), Cat({0xFF}, kFooter))),
         nullptr, "", {3, 2, 1}, 1, 1, 24, 18 + 4, true},

        // ---- run-length packets that go wrong ----
        // The pixel is read before the guard: the surplus pixel is taken from the file...
        {"rle_raw_one_pixel_too_long",
         Cat(TgaHeader(10, 3, 2, 24), Cat(Cat({0x82}, Pix(1, 1, 1)), Cat({0x03}, Repeat(Pix(2, 2, 2), 4)))),
         "Too many pixels read", E, {}, 3, 2, 24, 18 + 4 + 1 + 4 * 3, true},
        // ...so when the file ends where the surplus pixel should be, the read fails first.
        {"rle_raw_too_long_surplus_pixel_missing",
         Cat(TgaHeader(10, 3, 2, 24), Cat(Cat({0x82}, Pix(1, 1, 1)), Cat({0x03}, Repeat(Pix(2, 2, 2), 3)))),
         "Could not read image data", E, {}, 3, 2, 24, 0, true},
        {"rle_run_one_pixel_too_long",
         Cat(TgaHeader(10, 3, 2, 24), Cat(Cat({0x02}, Repeat(Pix(1, 1, 1), 3)), Cat({0x83}, Pix(2, 2, 2)))),
         "Too many pixels read", E, {}, 3, 2, 24, 0, true},
        {"rle_single_run_longer_than_image", Cat(TgaHeader(10, 1, 1, 32), Cat({0x81}, Pix(1, 2, 3, 4))),
         "Too many pixels read", E, {}, 1, 1, 32, 0, true},
        {"rle_ends_between_packets", Cat(TgaHeader(10, 3, 2, 24), Cat({0x82}, Pix(1, 1, 1))),
         "Could not read RLE header", E, {}, 3, 2, 24, 0, true},
        {"rle_no_packets", TgaHeader(10, 1, 1, 24), "Could not read RLE header", E, {}, 1, 1, 24, 0, false},
        {"rle_raw_pixel_cut_short", Cat(TgaHeader(10, 3, 1, 24), Cat({0x02}, Cat(Repeat(Pix(1, 1, 1), 2), {9}))),
         "Could not read image data", E, {}, 3, 1, 24, 0, true},
        {"rle_run_pixel_cut_short", Cat(TgaHeader(10, 3, 1, 32), Bytes{0x82, 1, 2, 3}), "Could not read from file",
         E, {}, 3, 1, 32, 0, true},

        // ---- headers that are refused ----
        {"image_id_present", [] { Bytes b = Cat(TgaHeader(2, 1, 1, 24), {7, 1, 2, 3}); b[0] = 1; return b; }(),
         "TGA file be type 2 or type 10", "Invalid Image", {}, 0, 0, 0, 0, false},
        {"colour_map_present", [] { Bytes b = Cat(TgaHeader(2, 1, 1, 24), {1, 2, 3}); b[1] = 1; return b; }(),
         "TGA file be type 2 or type 10", "Invalid Image", {}, 0, 0, 0, 0, false},
        {"type3_greyscale", Cat(TgaHeader(3, 1, 1, 8), {1}), "TGA file be type 2 or type 10", "Invalid Image", {}, 0,
         0, 0, 0, false},
        {"type1_colour_mapped", Cat(TgaHeader(1, 1, 1, 8), {1}), "TGA file be type 2 or type 10", "Invalid Image", {},
         0, 0, 0, 0, false},
        {"x_origin_not_zero", [] { Bytes b = Cat(TgaHeader(2, 1, 1, 24), {1, 2, 3}); b[8] = 5; return b; }(),
         "TGA file be type 2 or type 10", "Invalid Image", {}, 0, 0, 0, 0, false},
        {"depth_16", Cat(TgaHeader(2, 2, 2, 16), Bytes(8, 0)), "Invalid texture information", E, {}, 2, 2, 16, 0,
         false},
        {"depth_8_rle", Cat(TgaHeader(10, 2, 2, 8), Bytes(8, 0)), "Invalid texture information", E, {}, 2, 2, 8, 0,
         false},
        {"width_zero", Cat(TgaHeader(2, 0, 2, 24), Bytes(8, 0)), "Invalid texture information", E, {}, 0, 2, 24, 0,
         false},
        {"height_zero", Cat(TgaHeader(10, 2, 0, 32), Bytes(8, 0)), "Invalid texture information", E, {}, 2, 0, 32, 0,
         false},
        {"size_over_32_bits_type2", Cat(TgaHeader(2, 65535, 65535, 32), Bytes(22, 0)), "Invalid texture information",
         E, {}, 65535, 65535, 32, 0, false},
        {"size_over_32_bits_rle24", Cat(TgaHeader(10, 65535, 65535, 24), Bytes(22, 0xFF)),
         "Invalid texture information", E, {}, 65535, 65535, 24, 0, false},
        {"empty_file", {}, "Could not read file header", E, {}, 0, 0, 0, 0, false},
        {"eleven_bytes", First(TgaHeader(2, 1, 1, 24), 11),
         "Could not read file header", E, {}, 0, 0, 0, 0, false},
        {"twelve_bytes", First(TgaHeader(2, 1, 1, 24), 12),
         "Could not read info header", E, {}, 0, 0, 0, 0, false},
        {"seventeen_bytes", First(TgaHeader(10, 1, 1, 24), 17),
         "Could not read info header", E, {}, 0, 0, 0, 0, false},

        // ---- headers that promise more than the file holds: 40-byte files, 4 GiB images ----
        {"type2_pixels_cut_short", Cat(h2x2x32, Bytes(15, 1)), "Could not read image data", E, {}, 2, 2, 32, 0,
         false},
        {"type2_40_bytes_promising_4GiB", Cat(TgaHeader(2, 65535, 16384, 32), Bytes(22, 0)),
         "Could not read image data", E, {}, 65535, 16384, 32, 0, false},
        {"rle_40_bytes_ending_in_raw_pixel",
         Cat(TgaHeader(10, 65535, 16384, 32), Cat(Repeat(Cat({0xFF}, Pix(1, 2, 3, 4)), 4), {0x00, 9})),
         "Could not read image data", E, {}, 65535, 16384, 32, 0, false},
        {"rle_38_bytes_ending_between_packets",
         Cat(TgaHeader(10, 65535, 16384, 32), Repeat(Cat({0xFF}, Pix(1, 2, 3, 4)), 4)), "Could not read RLE header",
         E, {}, 65535, 16384, 32, 0, false},
        {"rle_40_bytes_ending_in_run_pixel",
         Cat(TgaHeader(10, 65535, 16384, 32), Cat(Repeat(Cat({0xFF}, Pix(1, 2, 3, 4)), 4), {0x80, 9})),
         "Could not read from file", E, {}, 65535, 16384, 32, 0, false},
        {"rle_bound_one_pixel_short",  // 2 packets could give 256 pixels, the image has 257
         Cat(TgaHeader(10, 257, 1, 24), Repeat(Cat({0xFF}, Pix(1, 2, 3)), 2)), "Could not read RLE header", E, {},
         257, 1, 24, 0, false},
    };
    // 65535 * 65535 * 4 and 65535 * 65535 * 3 both exceed 32 bits and are refused. 65535 * 16384 *
    // 4 = 4,294,901,760 just fits, so the 40-byte files pass the size check and must fail on the
    // missing data without an image buffer. In rle_bound_one_pixel_short the 8 remaining bytes
    // hold at most two 4-byte packets of 128 pixels, 256 in all, one short of 257.
    return v;
}

enum class Source { File, Memory };

class TgaReader : public testing::TestWithParam<Source> {
protected:
    bool Load(const TgaCase& c, TGATEXTURE& t) {
        // The memory source hands the buffer straight to LOADTGAMEMORY. The file source writes the
        // same bytes to case.tga in the scratch directory, replacing the previous row's file, and
        // loads it by path.
        if (GetParam() == Source::Memory) return LOADTGAMEMORY(t, c.file.data(), c.file.size());
        const std::string path = dir_.Write("case.tga", c.file);
        return LOADTGA(t, path.c_str());
    }
    // Scratch directory owned by the fixture, used only by the file source.
    ScratchDir dir_;
};

TEST_P(TgaReader, TableOfFiles) {
    // Cases() builds a fresh table for each test, and each row is read once per Source over the
    // two instantiations.
    for (const TgaCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Collects the message boxes shown while this row loads, so each row's box count starts
        // from zero.
        BoxCatcher boxes;
        TGATEXTURE t;
        // A sentinel texture id: it would change if the reader created or reset a texture.
        t.TEXID = 77;
        // Only allocations between StartRecording and StopRecording are recorded, so the events
        // cover this one load.
        StartRecording();
        const bool ok = Load(c, t);
        const std::vector<AllocEvent> events = StopRecording();

        // Whatever the outcome, the reader's file state must end closed with its handle cleared.
        EXPECT_FALSE(FTGA.OPEN);
        EXPECT_EQ(FTGA.FILE, nullptr);
        EXPECT_EQ(t.TEXID, 77u);  // the reader never creates a texture
        if (!c.message) {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(boxes.boxes().empty());
            ASSERT_NE(t.IMAGEDATA, nullptr);
            EXPECT_EQ(t.WIDTH, c.width);
            EXPECT_EQ(t.HEIGHT, c.height);
            EXPECT_EQ(t.BPP, c.bpp);
            EXPECT_EQ(t.TYP, c.bpp == 24 ? kRGB : kRGBA);
            // The reader's global IMAGESIZE must equal width * height * bytes per pixel, for
            // example 2 * 2 * 4 = 16 for the first row.
            EXPECT_EQ(TGA.IMAGESIZE, c.image.size());
            // The image buffer has exactly the final size.
            EXPECT_EQ(LargestAllocation(events), c.image.size());
            EXPECT_EQ(Bytes(t.IMAGEDATA, t.IMAGEDATA + c.image.size()), c.image);
            // The caller owns IMAGEDATA after a successful load and releases it with std::free,
            // matching the calloc that made it.
            std::free(t.IMAGEDATA);
            t.IMAGEDATA = nullptr;
        } else {
            EXPECT_FALSE(ok);
            // Each failure shows exactly one box, with the MB_OK style.
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, c.message);
            EXPECT_EQ(boxes.boxes()[0].caption, c.caption);
            EXPECT_EQ(boxes.boxes()[0].style, platform::MB_OK);
            EXPECT_EQ(t.IMAGEDATA, nullptr);
            // A width of zero in the row marks the refusals whose parsed values are not checked.
            if (c.width) {
                EXPECT_EQ(t.WIDTH, c.width);  // parsed values may stay in the record
                EXPECT_EQ(t.HEIGHT, c.height);
                EXPECT_EQ(t.BPP, c.bpp);
            }
            if (!c.imageAllocated) {
                // The bound of 4 admits a colour buffer of one pixel (3 or 4 bytes, as in the
                // release test) but never an image buffer.
                EXPECT_LE(LargestAllocation(events), 4u) << "an image buffer was allocated";
            }
        }
        // Whatever was allocated was released, or handed over in IMAGEDATA (freed above).
        size_t callocs = 0, frees = 0;
        for (const AllocEvent& e : events) {
            callocs += e.kind == AllocEvent::Calloc;
            frees += e.kind == AllocEvent::Free;
        }
        // On success exactly one calloc stays unfreed, the image handed out in IMAGEDATA. On
        // failure every calloc must be matched by a free.
        EXPECT_EQ(callocs, frees + (ok ? 1 : 0));
        // A consumed of zero skips the check. Otherwise CONSUMED is the number of bytes the reader
        // took, for example 18 + 4 for a one-pixel 24-bit run followed by a footer it must leave
        // unread.
        if (c.consumed) {
            EXPECT_EQ(FTGA.CONSUMED, c.consumed) << "bytes after the image were read";
        }
    }
}

TEST_P(TgaReader, ReaderStateAfterA32BitLoad) {
    // Row 0 is the 2 x 2 32-bit uncompressed file.
    const TgaCase c = Cases()[0];
    BoxCatcher boxes;
    TGATEXTURE t;
    ASSERT_TRUE(Load(c, t));
    std::free(t.IMAGEDATA);
    // After a load the global reader state stays as parsed. The 12-byte file header equals
    // UTGACOMPARE, and HEADER holds the 6-byte info header whose index 4 is the depth byte.
    EXPECT_EQ(std::memcmp(TGAHEADER.HEADER, UTGACOMPARE, 12), 0);
    // 32 bits / 8 = 4 bytes per pixel, and 2 * 2 * 4 = 16 bytes of image.
    EXPECT_EQ(TGA.BYTESPERPIXEL, 4u);
    EXPECT_EQ(TGA.IMAGESIZE, 16u);
    EXPECT_EQ(TGA.WIDTH, 2u);
    EXPECT_EQ(TGA.HEIGH, 2u);
    EXPECT_EQ(TGA.BPP, 32u);
    EXPECT_EQ(TGA.HEADER[4], 32);
}

// With a size limit set (as the texture loader sets GL_MAX_TEXTURE_SIZE), a larger side is
// refused with the size message before any pixel is read or any image buffer allocated.
TEST_P(TgaReader, SideOverTheLimitIsRefusedBeforeReadingPixels) {
    // The destructor puts the global limit back, so an ASSERT that leaves the test early still
    // restores TGAMAXSIZE for the tests after it.
    struct Limit {
        uint32_t saved = TGAMAXSIZE;
        ~Limit() { TGAMAXSIZE = saved; }
    } restore;
    // Each side is checked against the limit on its own: 64 passes, and 65 fails on either axis.
    TGAMAXSIZE = 64;
    // Run byte 0xBF has the high bit set, and its low seven bits 0x3F plus one give 64 copies.
    const Bytes run64 = Cat({0xBF}, Pix(1, 2, 3));  // 64 copies
    // Each 65-pixel file carries the 64-copy run plus a one-pixel run, and the 65 x 65 file all
    // 16,900 bytes of its pixels, so only the limit can refuse them.
    const struct {
        const char* name;
        Bytes file;
        bool loads;
    } cases[] = {
        {"64 x 1 at the limit", Cat(TgaHeader(10, 64, 1, 24), run64), true},
        {"1 x 64 at the limit", Cat(TgaHeader(10, 1, 64, 24), run64), true},
        {"65 x 1", Cat(TgaHeader(10, 65, 1, 24), Cat(run64, Cat({0x80}, Pix(1, 2, 3)))), false},
        {"1 x 65", Cat(TgaHeader(10, 1, 65, 24), Cat(run64, Cat({0x80}, Pix(1, 2, 3)))), false},
        {"65 x 65 uncompressed", Cat(TgaHeader(2, 65, 65, 32), Bytes(65 * 65 * 4, 9)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoxCatcher boxes;
        TGATEXTURE t;
        StartRecording();
        // The row is wrapped in a TgaCase only to reuse Load, which reads nothing but the file
        // bytes.
        const bool ok = Load(TgaCase{c.name, c.file, nullptr, "", {}, 0, 0, 0, 0, true}, t);
        const std::vector<AllocEvent> events = StopRecording();
        EXPECT_EQ(ok, c.loads);
        EXPECT_FALSE(FTGA.OPEN);
        if (c.loads) {
            EXPECT_TRUE(boxes.boxes().empty());
            std::free(t.IMAGEDATA);
            continue;
        }
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, "Invalid texture information");
        EXPECT_EQ(boxes.boxes()[0].caption, "ERROR");
        EXPECT_EQ(t.IMAGEDATA, nullptr);
        // Zero, not the 4 the table allows: not even the one-pixel colour buffer may be allocated.
        EXPECT_EQ(LargestAllocation(events), 0u) << "an image buffer was allocated";
        // 18 bytes is the header alone.
        EXPECT_EQ(FTGA.CONSUMED, 18u) << "pixels were read";
    }
}

// Runs every TEST_P of TgaReader once per source, with test names ending in File or Memory.
INSTANTIATE_TEST_SUITE_P(Sources, TgaReader, testing::Values(Source::File, Source::Memory),
                         [](const testing::TestParamInfo<Source>& i) {
                             return i.param == Source::File ? std::string("File") : std::string("Memory");
                         });

// The releases after a run-length failure come in the order image, colour buffer, file.
TEST(TgaReaderRelease, ImageThenColourBufferThenFile) {
    ScratchDir dir;
    // A 3 x 2 24-bit run-length file with one 3-pixel run and nothing after it, so the second
    // packet header is missing.
    const Bytes file = Cat(TgaHeader(10, 3, 2, 24), Cat({0x82}, Pix(1, 1, 1)));
    const std::string path = dir.Write("cut.tga", file);
    BoxCatcher boxes;
    TGATEXTURE t;
    StartRecording();
    EXPECT_FALSE(LOADTGA(t, path.c_str()));
    const std::vector<AllocEvent> events = StopRecording();
    // Exactly five events: two callocs, two frees and one fclose. No other allocation happens on
    // this path.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].kind, AllocEvent::Calloc);  // image
    // 3 * 2 pixels * 3 bytes = 18 for the image; the colour buffer holds one 3-byte pixel.
    EXPECT_EQ(events[0].size, 18u);
    EXPECT_EQ(events[1].kind, AllocEvent::Calloc);  // colour buffer
    EXPECT_EQ(events[1].size, 3u);
    EXPECT_EQ(events[2].kind, AllocEvent::Free);
    EXPECT_EQ(events[2].ptr, events[0].ptr);
    EXPECT_EQ(events[3].kind, AllocEvent::Free);
    EXPECT_EQ(events[3].ptr, events[1].ptr);
    EXPECT_EQ(events[4].kind, AllocEvent::Fclose);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Could not read RLE header");
}

TEST(TgaReaderRelease, SuccessKeepsTheImageAndClosesTheFile) {
    ScratchDir dir;
    // A 1 x 1 24-bit uncompressed file holding its single pixel.
    const std::string path = dir.Write("ok.tga", Cat(TgaHeader(2, 1, 1, 24), {1, 2, 3}));
    BoxCatcher boxes;
    TGATEXTURE t;
    StartRecording();
    ASSERT_TRUE(LOADTGA(t, path.c_str()));
    const std::vector<AllocEvent> events = StopRecording();
    // A calloc for the image, then the fclose. There is no free, and no colour buffer is made for
    // an uncompressed file.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, AllocEvent::Calloc);
    // The one allocation is the buffer returned in IMAGEDATA.
    EXPECT_EQ(events[0].ptr, t.IMAGEDATA);
    EXPECT_EQ(events[1].kind, AllocEvent::Fclose);
    std::free(t.IMAGEDATA);
}

// A pipe has no size to check beforehand: the short read itself is found, after the
// image buffer was allocated, and the buffer is released before the file is closed.
TEST(TgaReaderRelease, ShortReadFromAPipeReleasesImageThenFile) {
    ScratchDir dir;
    const std::string path = dir.Path("pipe.tga");
    // A FIFO, so the reader cannot learn the length of the file before reading it.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // The header promises 4 * 4 * 4 = 64 bytes of pixels, but only 10 follow.
    const Bytes file = Cat(TgaHeader(2, 4, 4, 32), Bytes(10, 1));
    // Plain descriptors: the recorder would see a stdio close from this thread.
    std::thread writer([&] {
        // Opening the write end blocks until LOADTGA opens the read end. The writer then sends the
        // 10 bytes, and its close gives the reader end of file.
        const int fd = ::open(path.c_str(), O_WRONLY);
        if (fd < 0) return;
        if (::write(fd, file.data(), file.size()) < 0) std::perror("write");
        ::close(fd);
    });
    BoxCatcher boxes;
    TGATEXTURE t;
    StartRecording();
    const bool ok = LOADTGA(t, path.c_str());
    const std::vector<AllocEvent> events = StopRecording();
    // Joined only after the load has returned; the writer has finished by then, since the reader
    // saw end of file.
    writer.join();
    EXPECT_FALSE(ok);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Could not read image data");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, AllocEvent::Calloc);
    // 64 bytes for the whole image, allocated before the short read is found.
    EXPECT_EQ(events[0].size, 64u);
    EXPECT_EQ(events[1].kind, AllocEvent::Free);
    EXPECT_EQ(events[1].ptr, events[0].ptr);
    EXPECT_EQ(events[2].kind, AllocEvent::Fclose);
}

TEST(TgaReaderOpen, MissingFileCannotBeOpened) {
    ScratchDir dir;
    BoxCatcher boxes;
    TGATEXTURE t;
    // The path lies in a fresh scratch directory, so the open fails.
    EXPECT_FALSE(LOADTGA(t, dir.Path("nothing.tga").c_str()));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Could not open texture file");
    EXPECT_EQ(boxes.boxes()[0].caption, "ERROR");
    // A failed open leaves the reader's state closed.
    EXPECT_FALSE(FTGA.OPEN);
}

}  // namespace
