// Prints how long the region builder takes for button-sized and large images
// (one rectangle per run, batches of 2000 merged by OR), and the cost of a
// hit-test in the resulting region.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "button_images.h"
#include "orvane/window/imagebutton.h"

using namespace orvane;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// bits: 24 for a true-colour file, 1 for a two-colour paletted one.
void Measure(const char* name, const buttons::Picture& p, const std::string& file, int bits = 24) {
    if (bits == 24 ? !buttons::WriteBmp24(file, p) : !buttons::WriteBmpIndexed(file, p, bits)) {
        std::printf("%s: cannot write %s\n", name, file.c_str());
        return;
    }
    std::vector<double> times;
    size_t banded = 0;
    platform::HRGN keep = 0;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = Clock::now();
        const platform::HRGN r = BITMAPTOREGION(file.c_str(), 0xFF00FF, 1);
        times.push_back(Ms(Clock::now() - t0));
        if (!r) {
            std::printf("%s: no region\n", name);
            return;
        }
        banded = platform::RegionRects(r)->size();
        if (keep) platform::DeleteObject(keep);
        keep = r;
    }
    std::sort(times.begin(), times.end());
    size_t runs = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (!(p.at(x, y) == buttons::MAGENTA) && (x == 0 || p.at(x - 1, y) == buttons::MAGENTA)) ++runs;
    const uint32_t lookups = 1000000;
    int inside = 0;
    const auto t0 = Clock::now();
    uint32_t seed = 99;  // pseudo-random points: fixed strides would keep x + y of one parity
    for (uint32_t i = 0; i < lookups; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t x = (seed >> 8) % static_cast<uint32_t>(p.width);
        seed = seed * 1664525u + 1013904223u;
        const uint32_t y = (seed >> 8) % static_cast<uint32_t>(p.height);
        inside += platform::PtInRegion(keep, static_cast<int32_t>(x), static_cast<int32_t>(y));
    }
    const double perLookup = Ms(Clock::now() - t0) * 1e6 / lookups;
    std::printf("%-18s %5dx%-5d runs %7zu  batches %4zu  banded rects %7zu  build %8.2f ms (median of 5)  PtInRegion %.0f ns (%d in)\n",
                name, p.width, p.height, runs, runs / REGIONBATCH + 1, banded, times[2], perLookup, inside);
    platform::DeleteObject(keep);
}

buttons::Picture Noise(int n) {
    buttons::Picture p = buttons::MakePicture(n, n, buttons::MAGENTA);
    uint32_t seed = 1;
    for (auto& c : p.pixels) {
        seed = seed * 1103515245u + 12345u;
        if ((seed >> 16) % 100 < 50) c = buttons::Rgb{0, 0, 0};
    }
    return p;
}

// Black and magenta pixels alternating in both directions: width / 2 runs a
// row and no two rows alike, the most rectangles an image of this size can give.
buttons::Picture Checkerboard(int n) {
    buttons::Picture p = buttons::MakePicture(n, n, buttons::MAGENTA);
    for (int y = 0; y < n; ++y)
        for (int x = (y & 1); x < n; x += 2) p.at(x, y) = buttons::Rgb{0, 0, 0};
    return p;
}

}  // namespace

int main() {
    char dir[] = "/tmp/region_bench.XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string file = std::string(dir) + "/image.bmp";
    Measure("round button", buttons::RoundButton(64, {200, 40, 40}), file);
    Measure("star button", buttons::StarButton(64, {230, 180, 30}), file);
    Measure("star 512", buttons::StarButton(512, {230, 180, 30}), file);
    for (int n : {64, 256, 512, 1024}) Measure("noise", Noise(n), file);
    for (int n : {512, 1024, 2048}) Measure("checkerboard 1-bit", Checkerboard(n), file, 1);
    std::remove(file.c_str());
    std::remove(dir);
    return 0;
}
