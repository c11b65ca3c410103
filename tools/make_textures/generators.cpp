#include "generators.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace csgdemo::textures {

namespace {

struct Rgb {
    float r, g, b;
};

Rgb operator*(Rgb c, float k) { return {c.r * k, c.g * k, c.b * k}; }
Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb Mix(Rgb a, Rgb b, float t) { return a * (1 - t) + b * t; }

void Put(Image& img, int x, int y, Rgb c) {
    uint8_t* p = &img.rgb[(static_cast<size_t>(y) * img.width + x) * 3];
    const float v[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(std::lround(std::clamp(v[i], 0.0f, 1.0f) * 255.0f));
}

float Smooth(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

int Wrap(int v, int period) { return ((v % period) + period) % period; }

uint32_t Hash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// A number in [0, 1) for a lattice point.
float Rand(int32_t x, int32_t y, uint32_t seed) { return static_cast<float>(Hash(x, y, seed) >> 8) / 16777216.0f; }

// Value noise on a lattice of `period` cells per texture side, so that it
// tiles; u, v in texture units [0, 1).
float Noise(float u, float v, int period, uint32_t seed) {
    const float x = u * period, y = v * period;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - x0, fy = y - y0;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    auto at = [&](int i, int j) { return Rand(Wrap(x0 + i, period), Wrap(y0 + j, period), seed); };
    const float a = at(0, 0) + (at(1, 0) - at(0, 0)) * fx;
    const float b = at(0, 1) + (at(1, 1) - at(0, 1)) * fx;
    return a + (b - a) * fy;
}

// Fractal sum of octaves, in [0, 1].
float Fbm(float u, float v, int period, int octaves, uint32_t seed) {
    float sum = 0, amp = 1, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += Noise(u, v, period << i, seed + 101u * i) * amp;
        norm += amp;
        amp *= 0.5f;
    }
    return sum / norm;
}

// Periodic cell pattern: the nearest and second nearest of jittered points on
// a cells x cells grid, with the nearest point's cell.
struct Cells {
    float f1, f2;
    int cellX, cellY;
};

Cells Voronoi(float u, float v, int cells, float jitter, uint32_t seed) {
    const float x = u * cells, y = v * cells;
    const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
    Cells best{1e9f, 1e9f, 0, 0};
    for (int j = -2; j <= 2; ++j) {
        for (int i = -2; i <= 2; ++i) {
            const int gx = cx + i, gy = cy + j;
            const int wx = Wrap(gx, cells), wy = Wrap(gy, cells);
            const float px = gx + 0.5f + (Rand(wx, wy, seed) - 0.5f) * jitter;
            const float py = gy + 0.5f + (Rand(wx, wy, seed + 7) - 0.5f) * jitter;
            const float d = std::hypot(px - x, py - y);
            if (d < best.f1) {
                best.f2 = best.f1;
                best.f1 = d;
                best.cellX = wx;
                best.cellY = wy;
            } else if (d < best.f2) {
                best.f2 = d;
            }
        }
    }
    return best;
}

}  // namespace

Image StoneBlocks(int size) {
    Image img = MakeImage(size, size);
    const int courses = 4;
    const float courseH = 1.0f / courses;
    const float mortar = 0.012f;  // half width of a joint, texture units
    // Each course has 3 or 4 blocks with staggered, slightly irregular joints.
    float joints[courses][5];
    int count[courses];
    for (int c = 0; c < courses; ++c) {
        count[c] = 3 + static_cast<int>(Rand(c, 0, 11) * 2);
        const float shift = (c % 2) * 0.5f / count[c] + Rand(c, 1, 11) * 0.08f;
        for (int i = 0; i < count[c]; ++i)
            joints[c][i] = (i + shift + (Rand(c, 10 + i, 11) - 0.5f) * 0.3f) / count[c];
    }
    const Rgb mortarColour{0.62f, 0.60f, 0.55f};
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            const float u = (px + 0.5f) / size, v = (py + 0.5f) / size;
            const int c = std::min(courses - 1, static_cast<int>(v / courseH));
            const float inCourse = v - c * courseH;
            // Distance to the nearest joint along the course (wrapping) and the block's index.
            float dJoint = 1;
            int block = 0;
            for (int i = 0; i < count[c]; ++i) {
                float d = u - joints[c][i];
                d -= std::floor(d);  // distance past joint i, in [0, 1)
                const float dist = std::min(d, 1 - d);
                if (dist < dJoint) dJoint = dist;
                float fromStart = u - joints[c][i];
                fromStart -= std::floor(fromStart);
                float toNext = joints[c][(i + 1) % count[c]] - joints[c][i];
                toNext -= std::floor(toNext);
                if (fromStart < toNext) block = i;
            }
            const float dBed = std::min(inCourse, courseH - inCourse);
            // Chipped arrises: the joint's edge wanders with noise.
            const float rough = (Fbm(u, v, 16, 3, 3) - 0.5f) * 0.010f;
            const float edge = std::min(dJoint, dBed) + rough;
            const float stone = Smooth(mortar - 0.003f, mortar + 0.004f, edge);

            const float tone = 0.55f + 0.20f * Rand(c, block, 21);
            const float warm = Rand(c, block, 31);
            Rgb base = Mix(Rgb{tone, tone * 0.97f, tone * 0.92f}, Rgb{tone * 1.04f, tone * 0.93f, tone * 0.78f}, warm);
            const float grain = Fbm(u, v, 32, 3, 41 + c * 7 + block);
            const float stain = Fbm(u, v, 8, 2, 51);
            base = base * (0.82f + 0.30f * grain) * (0.90f + 0.15f * stain);
            // Bevel: light from the top left, shade towards the bottom right of each block.
            const float top = Smooth(mortar, mortar + 0.05f, inCourse);
            const float bottom = Smooth(mortar, mortar + 0.05f, courseH - inCourse);
            const float bevel = 0.80f + 0.20f * top * bottom + 0.08f * (1 - top);
            base = base * bevel;
            const Rgb joint = mortarColour * (0.80f + 0.25f * Fbm(u, v, 64, 2, 61)) * 0.85f;
            Put(img, px, py, Mix(joint, base, stone));
        }
    }
    return img;
}

Image FieldStones(int size) {
    Image img = MakeImage(size, size);
    const int cells = 5;
    const Rgb palette[] = {{0.55f, 0.53f, 0.50f}, {0.62f, 0.55f, 0.44f}, {0.48f, 0.47f, 0.49f},
                           {0.66f, 0.62f, 0.55f}, {0.52f, 0.45f, 0.38f}, {0.58f, 0.58f, 0.56f}};
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            const float u = (px + 0.5f) / size, v = (py + 0.5f) / size;
            // Warp the lookup so that the stones are irregular rather than polygons.
            const float wu = u + (Noise(u, v, 6, 5) - 0.5f) * 0.06f;
            const float wv = v + (Noise(u, v, 6, 6) - 0.5f) * 0.06f;
            const Cells c = Voronoi(wu - std::floor(wu), wv - std::floor(wv), cells, 0.8f, 71);
            const float gap = (c.f2 - c.f1) / cells;  // texture units to the border
            const float stone = Smooth(0.006f, 0.014f, gap);
            const Rgb base = palette[Hash(c.cellX, c.cellY, 81) % 6];
            // Rounded stones: brighter towards the middle, with a rough surface.
            const float dome = 0.72f + 0.35f * Smooth(0.0f, 0.06f, gap);
            const float grain = Fbm(u, v, 32, 3, 91 + c.cellX * 13 + c.cellY);
            const Rgb rock = base * dome * (0.85f + 0.25f * grain);
            const Rgb joint = Rgb{0.36f, 0.34f, 0.30f} * (0.85f + 0.3f * Fbm(u, v, 32, 2, 97));
            Put(img, px, py, Mix(joint, rock, stone));
        }
    }
    return img;
}

Image FloorTiles(int size) {
    Image img = MakeImage(size, size);
    const int tiles = 4;
    const float grout = 0.010f;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            const float u = (px + 0.5f) / size, v = (py + 0.5f) / size;
            const int tx = std::min(tiles - 1, static_cast<int>(u * tiles));
            const int ty = std::min(tiles - 1, static_cast<int>(v * tiles));
            const float lu = u * tiles - tx, lv = v * tiles - ty;  // 0..1 inside the tile
            const float edge = std::min(std::min(lu, 1 - lu), std::min(lv, 1 - lv)) / tiles;
            const float tile = Smooth(grout - 0.002f, grout + 0.004f, edge);
            const float tone = 0.60f + 0.16f * Rand(tx, ty, 101);
            const float warm = Rand(tx, ty, 103);
            Rgb base = Mix(Rgb{tone * 0.96f, tone * 0.93f, tone * 0.86f}, Rgb{tone * 1.05f, tone * 0.88f, tone * 0.72f},
                           warm * 0.7f);
            const float wear = Fbm(u, v, 8, 3, 107);
            const float grain = Fbm(u, v, 32, 2, 109 + tx * 4 + ty);
            base = base * (0.82f + 0.22f * wear) * (0.90f + 0.15f * grain);
            // Slightly raised tile faces: darker rims.
            base = base * (0.86f + 0.14f * Smooth(grout, grout + 0.03f, edge));
            const Rgb joint = Rgb{0.30f, 0.28f, 0.25f} * (0.9f + 0.2f * Fbm(u, v, 64, 2, 113));
            Put(img, px, py, Mix(joint, base, tile));
        }
    }
    return img;
}

Image RoofTiles(int size) {
    Image img = MakeImage(size, size);
    const int rows = 2, columns = 2;  // rows must be even for the half-tile stagger to tile
    const float rowH = 1.0f / rows, tileW = 1.0f / columns;
    const float bulge = 0.35f;  // how far the rounded end reaches up, in rows
    // Bottom edge of a tile of row r at horizontal offset d from its centre (|d| <= tileW / 2).
    auto bottomEdge = [&](int r, float d) {
        const float k = std::clamp(2 * d / tileW, -1.0f, 1.0f);
        return (r + 1) * rowH - rowH * bulge * (1 - std::sqrt(1 - k * k));
    };
    auto centreOffset = [&](int r, float u) {
        const float shift = (Wrap(r, rows) % 2) * 0.5f * tileW;
        float d = u - shift;
        d -= std::floor(d / tileW) * tileW;  // 0..tileW
        return d - 0.5f * tileW;
    };
    auto tileIndex = [&](int r, float u) {
        const float shift = (Wrap(r, rows) % 2) * 0.5f * tileW;
        return Wrap(static_cast<int>(std::floor((u - shift) / tileW)), columns);
    };
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            // Shifted a quarter row, so that no tile edge lies on the picture's border.
            const float u = (px + 0.5f) / size, v = std::fmod((py + 0.5f) / size + 0.25f * rowH, 1.0f);
            int r = static_cast<int>(std::floor(v / rowH));
            // Row 0 is at the top of the picture, the ridge side: upper tiles lie over lower ones.
            float d = centreOffset(r, u);
            if (v > bottomEdge(r, d)) {
                ++r;  // below this row's rounded end: the next row's tile shows
                d = centreOffset(r, u);
            }
            const float below = bottomEdge(r, d) - v;  // distance up from the tile's own lower edge
            // Distance down from the rounded end of the tile above, which casts a shadow here.
            const float fromAbove = v - bottomEdge(r - 1, centreOffset(r - 1, u));
            const int t = tileIndex(r, u);
            const float tone = Rand(t, Wrap(r, rows), 121);
            Rgb base = Mix(Rgb{0.70f, 0.24f, 0.14f}, Rgb{0.62f, 0.30f, 0.16f}, tone);
            base = base * (0.88f + 0.18f * Rand(t, Wrap(r, rows), 123));
            // Curved tile: lighter along the middle, darker to the sides.
            const float across = 2 * std::fabs(d) / tileW;
            base = base * (1.05f - 0.25f * across * across);
            // Shadow where the tile above covers this one, and a dark lip at the lower edge.
            base = base * (0.55f + 0.45f * Smooth(0.0f, 0.12f * rowH, fromAbove));
            base = base * (0.70f + 0.30f * Smooth(0.0f, 0.015f, below));
            base = base * (0.88f + 0.20f * Fbm(u, v, 32, 3, 127));
            Put(img, px, py, base);
        }
    }
    return img;
}

Image Rock(int size) {
    Image img = MakeImage(size, size);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            const float u = (px + 0.5f) / size, v = (py + 0.5f) / size;
            const float body = Fbm(u, v, 4, 5, 131);
            const float strata = Fbm(u, v, 8, 3, 137);
            // Cracks along the borders of a warped cell pattern.
            const float wu = u + (Noise(u, v, 4, 139) - 0.5f) * 0.10f;
            const float wv = v + (Noise(u, v, 4, 149) - 0.5f) * 0.10f;
            const Cells c = Voronoi(wu - std::floor(wu), wv - std::floor(wv), 4, 0.9f, 151);
            const float crack = Smooth(0.004f, 0.016f, (c.f2 - c.f1) / 4);
            Rgb base = Mix(Rgb{0.42f, 0.40f, 0.37f}, Rgb{0.60f, 0.55f, 0.47f}, body);
            base = base * (0.85f + 0.25f * strata);
            base = base * (0.55f + 0.45f * crack);
            // Quantise gently: rock is matt, and equal neighbours let the run-length coding work.
            Rgb q{std::round(base.r * 64) / 64, std::round(base.g * 64) / 64, std::round(base.b * 64) / 64};
            Put(img, px, py, q);
        }
    }
    return img;
}

}  // namespace csgdemo::textures
