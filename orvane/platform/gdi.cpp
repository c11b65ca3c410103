// Bitmaps, palettes and memory device contexts, and the images that child
// windows paint into their window device context. The images are drawn over
// the frame just before the top-level window is presented, clipped to each
// window's region, so image buttons appear over the GL scene.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

#include "platform.h"

namespace orvane::platform {

namespace {

// A bitmap held in the GDI table; pixels are always stored at four bytes each, whatever bitsPixel
// says.
struct Bitmap {
    int32_t w = 0, h = 0;
    uint16_t bitsPixel = 32;
    bool dibSection = false;   // made by CreateDIBSection: its bits are handed out
    bool bottomUp = false;     // row 0 of `bits` is the bottom row
    std::vector<uint8_t> bits;  // w * 4 bytes per row: blue, green, red, unused
    std::vector<RGBQUAD> colorTable;
    // DeleteObject refuses a bitmap while this is above zero, and SelectObject lets it be at most
    // one.
    int selections = 0;  // device contexts it is selected into
};

// A palette may be selected into several device contexts at once; the count blocks DeleteObject
// until all have let go.
struct Palette {
    std::vector<PALETTEENTRY> entries;
    int selections = 0;
};

// A handle of 0 means nothing is selected.
struct MemoryDC {
    HBITMAP bitmap = 0;
    HPALETTE palette = 0;
};

// What a window painted through its device context; `painted` marks the
// pixels that hold something, the rest shows the frame beneath.
struct Surface {
    int32_t w = 0, h = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first
    // One flag per pixel, the same size and order as pixels.
    std::vector<uint8_t> painted;
};

struct GdiTable {
    std::unordered_map<HGDIOBJ, Bitmap> bitmaps;
    std::unordered_map<HGDIOBJ, Palette> palettes;
    std::unordered_map<HDC, MemoryDC> dcs;
    // Made on demand when BitBlt targets a window and dropped once the window is gone.
    std::map<HWND, Surface> surfaces;
    // Far above window and region numbers, so one DeleteObject can tell them apart.
    uint32_t next = 0x10000000u;
    bool hooked = false;
};

GdiTable gdi;

Bitmap* FindBitmap(HGDIOBJ h) {
    auto it = gdi.bitmaps.find(h);
    return it == gdi.bitmaps.end() ? nullptr : &it->second;
}

MemoryDC* FindDC(HDC h) {
    auto it = gdi.dcs.find(h);
    return it == gdi.dcs.end() ? nullptr : &it->second;
}

// Pixel (x, y), y counted from the top.
uint8_t* PixelAt(Bitmap& b, int32_t x, int32_t y) {
    // Bottom-up storage flips the row: with h = 4, y = 0 reads stored row 3.
    const int32_t row = b.bottomUp ? b.h - 1 - y : y;
    // Rows are packed with no padding, w * 4 bytes each.
    return b.bits.data() + (static_cast<size_t>(row) * b.w + x) * 4;
}

void DrawWindowImages(HWND top);

void EnsurePresentHook() {
    // The hook is added only once, so repeated device context creation does not stack draws.
    if (!gdi.hooked) {
        AddPresentHook(DrawWindowImages);
        gdi.hooked = true;
    }
}

Surface& SurfaceOf(HWND hwnd) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    Surface& s = gdi.surfaces[hwnd];
    // A size change reallocates and clears both arrays, so a resized window shows nothing until it
    // is painted again; negative client sizes clamp to 0.
    if (s.w != rc.right || s.h != rc.bottom) {
        s.w = std::max(0, rc.right);
        s.h = std::max(0, rc.bottom);
        s.pixels.assign(static_cast<size_t>(s.w) * s.h, 0);
        s.painted.assign(static_cast<size_t>(s.w) * s.h, 0);
    }
    return s;
}

void Descendants(HWND parent, std::vector<HWND>* out) {
    // Depth first, parent before its children, siblings in creation order, so drawing in this
    // order puts children over parents and later siblings over earlier ones. A hidden window hides
    // its whole subtree.
    for (HWND c : GetChildren(parent)) {
        if (!IsWindowVisible(c)) continue;
        out->push_back(c);
        Descendants(c, out);
    }
}

// x and y are the window's offset from the top-level client origin; 0x00RRGGBB becomes RGBA with
// rows reversed, and skipped pixels keep alpha 0 for the caller's alpha test.
void DrawSurface(HWND hwnd, const Surface& s, int32_t x, int32_t y, int32_t frameHeight) {
    if (s.w <= 0 || s.h <= 0) return;
    const HRGN shape = GetWindowRgnHandle(hwnd);
    std::vector<uint8_t> rgba(static_cast<size_t>(s.w) * s.h * 4, 0);
    bool any = false;
    for (int32_t row = 0; row < s.h; ++row) {
        uint8_t* out = rgba.data() + static_cast<size_t>(s.h - 1 - row) * s.w * 4;  // GL rows go up
        for (int32_t col = 0; col < s.w; ++col, out += 4) {
            const size_t i = static_cast<size_t>(row) * s.w + col;
            if (!s.painted[i] || (shape && !PtInRegion(shape, col, row))) continue;
            out[0] = static_cast<uint8_t>(s.pixels[i] >> 16);
            out[1] = static_cast<uint8_t>(s.pixels[i] >> 8);
            out[2] = static_cast<uint8_t>(s.pixels[i]);
            out[3] = 255;
            any = true;
        }
    }
    // When nothing was painted no GL call is made.
    if (!any) return;
    // GL window positions count from the bottom: with frameHeight 600, y 100 and s.h 50, the
    // image's lower edge sits at 450.
    glWindowPos2i(x, frameHeight - (y + s.h));
    glDrawPixels(s.w, s.h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

// Present hook: repaints child windows that are invalid, then draws every
// painted child image over the frame, later children on top. GL state is
// saved and restored, so the frame code sees no change.
void DrawWindowImages(HWND top) {
    for (auto it = gdi.surfaces.begin(); it != gdi.surfaces.end();) {
        // Surfaces of destroyed windows are dropped before drawing.
        it = IsWindow(it->first) ? std::next(it) : gdi.surfaces.erase(it);
    }
    std::vector<HWND> children;
    Descendants(top, &children);
    for (HWND c : children)
        if (IsInvalid(c)) UpdateWindow(c);
    RECT topRect, frame;
    // The client height of the top-level window serves as the frame height for the bottom-up flip.
    if (!GetWindowRect(top, &topRect) || !GetClientRect(top, &frame)) return;

    bool saved = false;
    for (HWND c : children) {
        auto it = gdi.surfaces.find(c);
        if (it == gdi.surfaces.end()) continue;
        // GL state is pushed only once, and only when some child has a surface, so a frame without
        // images touches no GL state.
        if (!saved) {
            glPushAttrib(GL_ALL_ATTRIB_BITS);
            glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_STENCIL_TEST);
            glDisable(GL_BLEND);
            glDisable(GL_TEXTURE_2D);
            glDisable(GL_LIGHTING);
            glDisable(GL_FOG);
            glDisable(GL_SCISSOR_TEST);
            glDisable(GL_COLOR_LOGIC_OP);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            // Pixels outside the window's shape carry alpha 0 and are dropped.
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GREATER, 0.5f);
            glPixelZoom(1.0f, 1.0f);
            // Tight, unskipped unpacking makes glDrawPixels read the buffer exactly as built; the
            // client attribute push restores the caller's settings.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
            glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
            glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
            saved = true;
        }
        RECT rc;
        GetWindowRect(c, &rc);
        // Subtracting the top-level window's screen position leaves the child's offset in the
        // top-level client area.
        DrawSurface(c, it->second, rc.left - topRect.left, rc.top - topRect.top, frame.bottom);
    }
    if (saved) {
        glPopClientAttrib();
        glPopAttrib();
    }
}

// Handles share one counter for bitmaps, palettes and memory device contexts.
HGDIOBJ NewHandle() { return gdi.next++; }

}  // namespace

HBITMAP CreateImageBitmap(int32_t width, int32_t height, uint16_t bitsPixel, const uint8_t* pixels,
                          const RGBQUAD* colorTable, uint32_t colorCount) {
    // Sizes must be positive and at most 2^28 pixels; pixels must hold width * height * 4 bytes,
    // which are copied whatever bitsPixel is. Only the first 256 colour table entries are kept.
    if (width <= 0 || height <= 0 || !pixels) return 0;
    if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > (1ull << 28)) return 0;
    Bitmap b;
    b.w = width;
    b.h = height;
    b.bitsPixel = bitsPixel;
    b.bits.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
    if (colorTable && colorCount) b.colorTable.assign(colorTable, colorTable + std::min<uint32_t>(colorCount, 256));
    HBITMAP h = NewHandle();
    gdi.bitmaps[h] = std::move(b);
    return h;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, uint32_t usage, void** bits, uintptr_t section, uint32_t) {
    // bits is cleared first so a failing call leaves the caller with null.
    if (bits) *bits = nullptr;
    // Only uncompressed 32-bit images with RGB colour usage and no section handle are made.
    if (!info || usage != DIB_RGB_COLORS || section) return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < 40 || h.biPlanes != 1 || h.biBitCount != 32 || h.biCompression != BI_RGB) return 0;
    // A negative height means top-down rows: biHeight -200 gives height 200 with bottomUp false.
    const int64_t height = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
    if (h.biWidth <= 0 || height <= 0 || static_cast<uint64_t>(h.biWidth) * static_cast<uint64_t>(height) > (1ull << 28))
        return 0;
    Bitmap b;
    b.w = h.biWidth;
    b.h = static_cast<int32_t>(height);
    b.bitsPixel = 32;
    b.dibSection = true;
    b.bottomUp = h.biHeight > 0;
    b.bits.assign(static_cast<size_t>(b.w) * b.h * 4, 0);
    HBITMAP handle = NewHandle();
    Bitmap& stored = gdi.bitmaps[handle] = std::move(b);
    // The pointer aims into the stored vector, which is never reallocated after creation, so it
    // stays valid until DeleteObject removes the bitmap.
    if (bits) *bits = stored.bits.data();
    return handle;
}

int GetObject(HGDIOBJ obj, int size, BITMAP* out) {
    Bitmap* b = FindBitmap(obj);
    if (!b || !out || size < static_cast<int>(sizeof(BITMAP))) return 0;
    *out = BITMAP{};
    out->bmWidth = b->w;
    out->bmHeight = b->h;
    // The stride is rounded up to four bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12.
    // bmBits is set for DIB sections only.
    out->bmWidthBytes = static_cast<int32_t>(((static_cast<int64_t>(b->w) * b->bitsPixel + 31) / 32) * 4);
    out->bmPlanes = 1;
    out->bmBitsPixel = b->bitsPixel;
    out->bmBits = b->dibSection ? b->bits.data() : nullptr;
    return static_cast<int>(sizeof(BITMAP));
}

HDC CreateCompatibleDC(HDC) {
    // Windows paint from memory device contexts; from the first one on, the
    // frame must repaint and draw them.
    EnsurePresentHook();
    // The device context starts with no bitmap or palette selected.
    HDC h = NewHandle();
    gdi.dcs[h] = MemoryDC{};
    return h;
}

bool DeleteDC(HDC dc) {
    MemoryDC* d = FindDC(dc);
    if (!d) return false;
    // Dropping the selection counts lets DeleteObject free the bitmap and palette afterwards.
    if (Bitmap* b = FindBitmap(d->bitmap)) --b->selections;
    auto p = gdi.palettes.find(d->palette);
    if (p != gdi.palettes.end()) --p->second.selections;
    gdi.dcs.erase(dc);
    return true;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj) {
    MemoryDC* d = FindDC(dc);
    if (!d) return 0;
    Bitmap* b = FindBitmap(obj);
    // A null obj deselects the bitmap; a handle that is no bitmap fails with 0, which matches the
    // result when nothing was selected before.
    if (obj && !b) return 0;
    // A bitmap can be selected into one device context at a time.
    if (b && b->selections > 0 && d->bitmap != obj) return 0;
    const HGDIOBJ previous = d->bitmap;
    // Selecting the same bitmap again returns it without counting it twice.
    if (previous == obj) return previous;
    if (Bitmap* old = FindBitmap(previous)) --old->selections;
    d->bitmap = obj;
    if (b) ++b->selections;
    return previous;
}

HGDIOBJ GetCurrentObject(HDC dc, uint32_t type) {
    MemoryDC* d = FindDC(dc);
    if (!d) return 0;
    if (type == OBJ_BITMAP) return d->bitmap;
    // Types other than bitmap and palette give 0.
    if (type == OBJ_PAL) return d->palette;
    return 0;
}

HPALETTE SelectPalette(HDC dc, HPALETTE pal, bool) {
    MemoryDC* d = FindDC(dc);
    if (!d) return 0;
    auto p = gdi.palettes.find(pal);
    // An unknown palette fails; a null one deselects.
    if (pal && p == gdi.palettes.end()) return 0;
    const HPALETTE previous = d->palette;
    if (previous == pal) return previous;
    auto old = gdi.palettes.find(previous);
    if (old != gdi.palettes.end()) --old->second.selections;
    d->palette = pal;
    if (p != gdi.palettes.end()) ++p->second.selections;
    return previous;
}

uint32_t RealizePalette(HDC dc) {
    // A true-colour display maps no entries.
    return FindDC(dc) ? 0 : 0xFFFFFFFFu;
}

uint32_t GetDIBColorTable(HDC dc, uint32_t start, uint32_t count, RGBQUAD* out) {
    MemoryDC* d = FindDC(dc);
    Bitmap* b = d ? FindBitmap(d->bitmap) : nullptr;
    // Only bitmaps of 8 bits or fewer have a table; the count is clamped, so a 16-entry table with
    // start 10 and count 20 copies 6.
    if (!b || !out || b->bitsPixel > 8 || start >= b->colorTable.size()) return 0;
    const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(b->colorTable.size()) - start);
    std::copy_n(b->colorTable.begin() + start, n, out);
    return n;
}

HPALETTE CreatePalette(const LOGPALETTE* lp) {
    // The version must be 0x300 and the entry count 1 to 256.
    if (!lp || lp->palVersion != 0x300 || lp->palNumEntries == 0 || lp->palNumEntries > 256) return 0;
    Palette p;
    p.entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    HPALETTE h = NewHandle();
    gdi.palettes[h] = std::move(p);
    return h;
}

HPALETTE CreateHalftonePalette(HDC) {
    // A 6 x 6 x 6 colour cube followed by a grey ramp.
    LOGPALETTE lp;
    lp.palNumEntries = 256;
    int i = 0;
    // Steps of 51 give levels 0, 51 to 255, 216 colours in all.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b, ++i)
                lp.palPalEntry[i] = PALETTEENTRY{static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 51),
                                                 static_cast<uint8_t>(b * 51), 0};
    // The remaining 40 entries are greys from 8 to 242 in steps of 6.
    for (int k = 0; i < 256; ++i, ++k) {
        const uint8_t v = static_cast<uint8_t>(8 + k * 6);
        lp.palPalEntry[i] = PALETTEENTRY{v, v, v, 0};
    }
    return CreatePalette(&lp);
}

uint32_t GetPaletteEntries(HPALETTE pal, uint32_t start, uint32_t count, PALETTEENTRY* out) {
    auto p = gdi.palettes.find(pal);
    if (p == gdi.palettes.end() || !out || start >= p->second.entries.size()) return 0;
    const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(p->second.entries.size()) - start);
    std::copy_n(p->second.entries.begin() + start, n, out);
    return n;
}

bool DeleteObject(HGDIOBJ obj) {
    // Bitmaps are checked first, then palettes, and anything else is passed on as a region;
    // selected bitmaps and palettes refuse deletion.
    auto b = gdi.bitmaps.find(obj);
    if (b != gdi.bitmaps.end()) {
        if (b->second.selections > 0) return false;
        gdi.bitmaps.erase(b);
        return true;
    }
    auto p = gdi.palettes.find(obj);
    if (p != gdi.palettes.end()) {
        if (p->second.selections > 0) return false;
        gdi.palettes.erase(p);
        return true;
    }
    return DeleteObjectRgn(obj);
}

bool BitBlt(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, HDC src, int32_t sx, int32_t sy,
            uint32_t rop) {
    // Only SRCCOPY is done; the source must be a memory device context holding a bitmap.
    if (rop != SRCCOPY || width <= 0 || height <= 0) return false;
    MemoryDC* s = FindDC(src);
    Bitmap* from = s ? FindBitmap(s->bitmap) : nullptr;
    if (!from) return false;
    MemoryDC* d = FindDC(dst);
    Bitmap* to = d ? FindBitmap(d->bitmap) : nullptr;
    Surface* surface = nullptr;
    if (!to) {
        // The destination is either a memory device context with a bitmap or a window handle,
        // which is its own device context; a memory device context without a bitmap fails.
        if (d || !IsWindow(dst)) return false;
        surface = &SurfaceOf(dst);
    }
    const int32_t dw = to ? to->w : surface->w, dh = to ? to->h : surface->h;
    // Each pixel is clipped to both source and destination, so out-of-range parts are skipped
    // rather than failing the call.
    for (int32_t j = 0; j < height; ++j) {
        const int32_t syy = sy + j, dyy = y + j;
        if (syy < 0 || syy >= from->h || dyy < 0 || dyy >= dh) continue;
        for (int32_t i = 0; i < width; ++i) {
            const int32_t sxx = sx + i, dxx = x + i;
            if (sxx < 0 || sxx >= from->w || dxx < 0 || dxx >= dw) continue;
            const uint8_t* p = PixelAt(*from, sxx, syy);
            if (to) {
                uint8_t* q = PixelAt(*to, dxx, dyy);
                q[0] = p[0];
                q[1] = p[1];
                q[2] = p[2];
                // The unused fourth byte is zeroed.
                q[3] = 0;
            } else {
                const size_t k = static_cast<size_t>(dyy) * surface->w + dxx;
                // Blue, green, red bytes become 0x00RRGGBB, and the pixel is marked as painted.
                surface->pixels[k] = (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
                surface->painted[k] = 1;
            }
        }
    }
    return true;
}

int64_t GetWindowImagePixel(HWND hwnd, int32_t x, int32_t y) {
    auto it = gdi.surfaces.find(hwnd);
    // -1 means no surface, a destroyed window, a point out of range or an unpainted pixel;
    // otherwise the value is 0x00RRGGBB.
    if (it == gdi.surfaces.end() || !IsWindow(hwnd)) return -1;
    const Surface& s = it->second;
    if (x < 0 || y < 0 || x >= s.w || y >= s.h) return -1;
    const size_t k = static_cast<size_t>(y) * s.w + x;
    return s.painted[k] ? static_cast<int64_t>(s.pixels[k]) : -1;
}

// Window surfaces and regions are not counted.
size_t GdiObjectCount() { return gdi.bitmaps.size() + gdi.palettes.size() + gdi.dcs.size(); }

bool ClientToScreen(HWND hwnd, POINT* pt) {
    RECT rc;
    if (!pt || !GetWindowRect(hwnd, &rc)) return false;
    // The window's position from GetWindowRect is added, with no frame offset.
    pt->x += rc.left;
    pt->y += rc.top;
    return true;
}

}  // namespace orvane::platform
