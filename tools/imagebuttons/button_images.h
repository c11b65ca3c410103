// The pictures of the example buttons and a small BMP writer (24-bit and
// 1-, 4-, 8-bit paletted files), shared by the example and the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::buttons {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// Row 0 at the top.
struct Picture {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    Rgb& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    const Rgb& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

constexpr Rgb MAGENTA{255, 0, 255};

Picture MakePicture(int width, int height, Rgb fill);

// A disc with a dark rim on magenta.
Picture RoundButton(int size, Rgb face);
// A five-pointed star with a dark rim on magenta.
Picture StarButton(int size, Rgb face);

// Whether pixel (x, y) of the size x size star or disc belongs to the shape.
bool InRound(int size, int x, int y);
bool InStar(int size, int x, int y);

// Bottom-up 24-bit file.
bool WriteBmp24(const std::string& path, const Picture& p);
// Bottom-up paletted file of 1, 4 or 8 bits whose colour table holds exactly
// the picture's distinct colours (false when they do not fit).
bool WriteBmpIndexed(const std::string& path, const Picture& p, int bits);

// The face colours of the example's three states.
struct ButtonFaces {
    Rgb normal, hover, pressed;
};
constexpr ButtonFaces ROUNDFACES{{200, 40, 40}, {250, 140, 140}, {110, 10, 10}};
constexpr ButtonFaces STARFACES{{230, 180, 30}, {255, 235, 130}, {150, 100, 0}};

// Writes STEM + "N.BMP", "H.BMP", "P.BMP": round ones as 8-bit paletted files,
// star ones as 24-bit files.
bool WriteRoundButtonFiles(const std::string& stem, int size);
bool WriteStarButtonFiles(const std::string& stem, int size);

}  // namespace orvane::buttons
