/*
 * Draws the example button pictures in memory and writes them as BMP files. Each shape is tested
 * at pixel centres: the disc by distance from the centre, the star by an even-odd test against a
 * ten-corner outline. A button starts all magenta, paints the shape's pixels as rim, then paints
 * those inside a smaller copy of the shape as face. WriteThree makes one picture per state and
 * hands it to the 24-bit or paletted writer, stopping at the first failed file.
 */
#include "button_images.h"

#include "bmp_writer.h"

#include <cmath>
#include <numbers>

namespace orvane::buttons {

namespace {

constexpr Rgb RIM{50, 50, 60};

// Distance of the pixel centre from the picture centre, in pixels.
double Radius(int size, int x, int y) {
    const double c = size / 2.0;
    return std::hypot(x + 0.5 - c, y + 0.5 - c);
}

bool InPolygon(const std::vector<double>& px, const std::vector<double>& py, double x, double y) {
    bool inside = false;
    // Even-odd rule: each edge that crosses the horizontal ray running right from (x, y) flips the
    // result. j trails i, so the first pass tests the closing edge from the last corner to the
    // first. px must not be empty. The crossing test keeps py[i] != py[j], so the division never
    // divides by zero.
    for (size_t i = 0, j = px.size() - 1; i < px.size(); j = i++) {
        if ((py[i] > y) != (py[j] > y) && x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i])
            inside = !inside;
    }
    return inside;
}

bool InStarScaled(int size, double x, double y, double scale) {
    // For size 64 and scale 1: c = 32, outer = 31 (one pixel inside the edge), inner = 13.95.
    const double c = size / 2.0, outer = (size / 2.0 - 1) * scale, inner = outer * 0.45;
    std::vector<double> px, py;
    for (int k = 0; k < 10; ++k) {
        // Corners are 36 degrees apart, starting straight up because rows grow downward. Even k
        // gives a point and odd k a notch.
        const double a = -std::numbers::pi / 2 + k * std::numbers::pi / 5;
        const double r = (k % 2 == 0) ? outer : inner;
        px.push_back(c + r * std::cos(a));
        py.push_back(c + r * std::sin(a));
    }
    return InPolygon(px, py, x, y);
}

bool WriteThree(const std::string& stem, const ButtonFaces& faces, Picture (*make)(int, Rgb), int size,
                bool paletted) {
    const std::pair<const char*, Rgb> states[] = {{"N", faces.normal}, {"H", faces.hover}, {"P", faces.pressed}};
    for (const auto& [suffix, face] : states) {
        const Picture p = make(size, face);
        const std::string path = stem + suffix + ".BMP";
        if (!(paletted ? WriteBmpIndexed(path, p, 8) : WriteBmp24(path, p))) return false;
    }
    return true;
}

}  // namespace

Picture MakePicture(int width, int height, Rgb fill) {
    Picture p;
    p.width = width;
    p.height = height;
    p.pixels.assign(static_cast<size_t>(width) * height, fill);
    return p;
}

// For size 64 a pixel counts as inside when its centre is less than 31 pixels from the middle.
bool InRound(int size, int x, int y) { return Radius(size, x, y) < size / 2.0 - 1; }

bool InStar(int size, int x, int y) { return InStarScaled(size, x + 0.5, y + 0.5, 1.0); }

Picture RoundButton(int size, Rgb face) {
    Picture p = MakePicture(size, size, MAGENTA);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (InRound(size, x, y)) p.at(x, y) = Radius(size, x, y) < size / 2.0 - 4 ? face : RIM;
    return p;
}

Picture StarButton(int size, Rgb face) {
    Picture p = MakePicture(size, size, MAGENTA);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (InStar(size, x, y)) p.at(x, y) = InStarScaled(size, x + 0.5, y + 0.5, 0.85) ? face : RIM;
    return p;
}

bool WriteBmp24(const std::string& path, const Picture& p) {
    // Rows are padded to a multiple of four bytes: width 5 gives 15 bytes, padded to 16.
    const uint32_t stride = (static_cast<uint32_t>(p.width) * 3 + 3) & ~3u;
    std::vector<uint8_t> out =
        orvane::tools::BmpHeaders(p.width, p.height, 24, 0, stride * static_cast<uint32_t>(p.height));
    // BMP files store the bottom row first, and each pixel as blue, green, red.
    for (int y = p.height - 1; y >= 0; --y) {
        size_t n = 0;
        for (int x = 0; x < p.width; ++x, n += 3) {
            const Rgb& c = p.at(x, y);
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
        }
        for (; n < stride; ++n) out.push_back(0);
    }
    return orvane::tools::WriteFile(path, out);
}

bool WriteBmpIndexed(const std::string& path, const Picture& p, int bits) {
    if (bits != 1 && bits != 4 && bits != 8) return false;
    std::vector<Rgb> table;
    std::vector<uint8_t> index(p.pixels.size());
    for (size_t i = 0; i < p.pixels.size(); ++i) {
        // Colours get indexes in the order they are first seen. The call fails once more than
        // 2^bits distinct colours appear, for example a third colour at 1 bit.
        size_t k = 0;
        while (k < table.size() && !(table[k] == p.pixels[i])) ++k;
        if (k == table.size()) {
            if (table.size() == (size_t{1} << bits)) return false;
            table.push_back(p.pixels[i]);
        }
        index[i] = static_cast<uint8_t>(k);
    }
    // Row bits are rounded up to whole 32-bit words: width 64 gives 64 bytes at 8 bits, 32 at 4
    // bits and 8 at 1 bit.
    const uint32_t stride = ((static_cast<uint32_t>(p.width) * bits + 31) / 32) * 4;
    std::vector<uint8_t> out =
        orvane::tools::BmpHeaders(p.width, p.height, bits, static_cast<uint32_t>(table.size()),
                                  stride * static_cast<uint32_t>(p.height));
    for (const Rgb& c : table) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
    for (int y = p.height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(stride, 0);
        for (int x = 0; x < p.width; ++x) {
            const uint8_t v = index[static_cast<size_t>(y) * p.width + x];
            const int bit = x * bits;  // most significant bits first
            // With bits 4, x = 1 gives bit 4 and a shift of 0, so it lands in the low nibble of
            // byte 0.
            row[bit / 8] |= static_cast<uint8_t>(v << (8 - bits - bit % 8));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return orvane::tools::WriteFile(path, out);
}

bool WriteRoundButtonFiles(const std::string& stem, int size) {
    // A round button holds three colours (magenta, rim, face), which fit an 8-bit table.
    return WriteThree(stem, ROUNDFACES, RoundButton, size, true);
}

bool WriteStarButtonFiles(const std::string& stem, int size) {
    return WriteThree(stem, STARFACES, StarButton, size, false);
}

}  // namespace orvane::buttons
