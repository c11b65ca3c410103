// Windows: regions, bitmaps, palettes and memory device contexts are gdi32's.
// The library's counts of live objects (for its leak checks) are kept here,
// over the objects made through these functions.
#include <algorithm>
#include <map>
#include <set>

#include "orvane/platform/win32_native.h"

namespace orvane::platform {

using namespace win32;

namespace {

// The handles made through this file's functions, as the library's 32-bit values. Regions and
// other objects are kept apart so that RegionCount and GdiObjectCount report them separately. A
// region moves from regions to windowShapes when it is handed to a window.
struct GdiState {
    std::set<uint32_t> regions;
    std::set<uint32_t> objects;  // bitmaps, palettes, memory device contexts
    std::map<HRGN, std::vector<RECT>> rects;  // what RegionRects last handed out
    std::map<HRGN, HWND> windowShapes;         // regions the system owns as window shapes
};
GdiState gdi;

// Records a new native region under its library handle and returns that handle. A null (failed)
// region gives 0 and is not recorded, so a failed creation never counts as live.
uint32_t KeepRegion(::HRGN r) {
    if (!r) return 0;
    gdi.regions.insert(Handle(r));
    return Handle(r);
}

// As KeepRegion, for bitmaps, palettes and memory device contexts; null gives 0 and nothing is
// recorded.
uint32_t KeepObject(const void* h) {
    if (!h) return 0;
    gdi.objects.insert(Handle(h));
    return Handle(h);
}

// The library's region kinds have the system's numbers.
int RegionKind(int nativeKind) { return nativeKind; }

}  // namespace

// ---- regions ------------------------------------------------------------------------------

HRGN CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return KeepRegion(::CreateRectRgn(left, top, right, bottom));
}

// Builds one RGNDATA block: the header, then the rectangles straight after it, with rcBound the
// union of all of them. For example, {0,0,10,10} and {5,5,20,8} give a bound of {0,0,20,10}. An
// empty list gives a header alone, with a count of 0 and a bound of {0,0,0,0}.
HRGN ExtCreateRegion(const std::vector<RECT>& rects) {
    std::vector<unsigned char> bytes(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    RGNDATAHEADER h;
    h.dwSize = sizeof h;
    h.iType = RDH_RECTANGLES;
    h.nCount = static_cast<uint32_t>(rects.size());
    h.nRgnSize = static_cast<uint32_t>(rects.size() * sizeof(RECT));
    h.rcBound = RECT{0, 0, 0, 0};
    for (size_t i = 0; i < rects.size(); ++i) {
        const RECT& r = rects[i];
        RECT& b = h.rcBound;
        // The first rectangle seeds the bound. Without it, the zeroed bound would pull left and
        // top to 0: {5,5,10,10} alone would give {0,0,10,10} instead of {5,5,10,10}.
        if (i == 0) b = r;
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    // The rectangles go at offset sizeof h, which is where the checked overload counts them from.
    std::copy_n(reinterpret_cast<const unsigned char*>(&h), sizeof h, bytes.data());
    if (!rects.empty()) std::copy_n(reinterpret_cast<const unsigned char*>(rects.data()), rects.size() * sizeof(RECT),
                                    bytes.data() + sizeof h);
    // Sent through the checked overload, so the block is validated and the result recorded.
    return ExtCreateRegion(nullptr, static_cast<uint32_t>(bytes.size()), reinterpret_cast<const RGNDATA*>(bytes.data()));
}

HRGN ExtCreateRegion(const void* xform, uint32_t size, const RGNDATA* data) {
    // The library's header and rectangles have the system's layout.
    static_assert(sizeof(::RGNDATAHEADER) == sizeof(RGNDATAHEADER) && sizeof(::RECT) == sizeof(RECT));
    // Checked here as on Linux, before the system reads it: only plain
    // rectangle lists whose stated count fits inside the stated size.
    if (xform || !data || size < sizeof(RGNDATAHEADER)) return 0;
    const RGNDATAHEADER& h = data->rdh;
    if (h.dwSize != sizeof(RGNDATAHEADER) || h.iType != RDH_RECTANGLES) return 0;
    // Compared by division, so a huge nCount cannot overflow a product. With 16-byte rectangles, a
    // size of header plus 40 has room for 2, so a count of 3 is refused. The subtraction cannot
    // wrap, because size was checked against the header above.
    if (h.nCount > (size - sizeof(RGNDATAHEADER)) / sizeof(RECT)) return 0;
    return KeepRegion(::ExtCreateRegion(nullptr, size, reinterpret_cast<const ::RGNDATA*>(data)));
}

// dest must already be a region; it is not recorded again. The result is the system's region kind.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
    return RegionKind(::CombineRgn(Native<::HRGN>(dest), Native<::HRGN>(src1), Native<::HRGN>(src2), mode));
}

bool PtInRegion(HRGN rgn, int32_t x, int32_t y) { return ::PtInRegion(Native<::HRGN>(rgn), x, y) != FALSE; }

// out may be null; the region's kind is returned either way.
int GetRgnBox(HRGN rgn, RECT* out) {
    ::RECT r{};
    const int kind = RegionKind(::GetRgnBox(Native<::HRGN>(rgn), &r));
    if (out) *out = RECT{r.left, r.top, r.right, r.bottom};
    return kind;
}

// Deletes only regions this file still records. A region handed to a window, or one not made here,
// gives false without reaching the system.
bool DeleteObjectRgn(HRGN rgn) { return gdi.regions.count(rgn) && DeleteObject(rgn); }
// Asks the system rather than the bookkeeping, so any live region handle counts.
bool IsRegion(HRGN rgn) { return rgn && ::GetObjectType(Native<::HGDIOBJ>(rgn)) == OBJ_REGION; }
// Only a region recorded here moves over; from then on DeleteObjectRgn refuses it.
void win32::RegionGivenToWindow(HRGN rgn, HWND owner) {
    if (gdi.regions.erase(rgn)) gdi.windowShapes[rgn] = owner;
}

// Before counting, shapes whose owner window no longer exists are dropped, so a destroyed window's
// shape stops counting as live.
size_t RegionCount() {
    // A window's shape is deleted by the system with the window.
    for (auto it = gdi.windowShapes.begin(); it != gdi.windowShapes.end();)
        it = ::IsWindow(Wnd(it->second)) ? std::next(it) : gdi.windowShapes.erase(it);
    return gdi.regions.size() + gdi.windowShapes.size();
}

// The first call asks only for the size; the second fills a buffer of that size. The copy is
// stored in gdi.rects under the handle. The returned pointer stays valid until DeleteObject erases
// the entry, and a later call for the same region overwrites its contents.
const std::vector<RECT>* RegionRects(HRGN rgn) {
    const ::HRGN r = Native<::HRGN>(rgn);
    const DWORD size = ::GetRegionData(r, 0, nullptr);
    // A size of 0 is the system's failure answer, for example for a handle that is not a region.
    if (!size) return nullptr;
    std::vector<unsigned char> bytes(size);
    if (!::GetRegionData(r, size, reinterpret_cast<::RGNDATA*>(bytes.data()))) return nullptr;
    const auto* header = reinterpret_cast<const ::RGNDATAHEADER*>(bytes.data());
    // The rectangles start at the header's stated dwSize, where the system put them.
    const auto* first = reinterpret_cast<const RECT*>(bytes.data() + header->dwSize);
    return &(gdi.rects[rgn] = std::vector<RECT>(first, first + header->nCount));
}

// ---- bitmaps ----------------------------------------------------------------------------------

HBITMAP CreateImageBitmap(int32_t width, int32_t height, uint16_t bitsPixel, const uint8_t* pixels,
                          const RGBQUAD* colorTable, uint32_t colorCount) {
    // pixels holds width*height entries of 4 bytes each, top row first, in blue, green, red order
    // (p[0] is compared with rgbBlue).
    if (width <= 0 || height <= 0 || !pixels) return 0;
    // A section of the image file's own depth, as loading the file would give:
    // paletted images keep their colour table, 24-bit ones their depth, others
    // become 32-bit.
    const bool paletted = (bitsPixel == 1 || bitsPixel == 4 || bitsPixel == 8) && colorTable && colorCount > 0 &&
                          colorCount <= (1u << bitsPixel);
    // A table must fit the depth: 16 colours at 4 bits stay paletted, while 17 colours, or an
    // 8-bit image with no table, become 32-bit.
    const uint16_t depth = paletted ? bitsPixel : (bitsPixel == 24 ? 24 : 32);
    // Room for the largest table, 256 entries, so any paletted depth fits after the header.
    std::vector<unsigned char> infoBytes(sizeof(::BITMAPINFOHEADER) + 256 * sizeof(::RGBQUAD));
    auto* info = reinterpret_cast<::BITMAPINFO*>(infoBytes.data());
    info->bmiHeader.biSize = sizeof(::BITMAPINFOHEADER);
    info->bmiHeader.biWidth = width;
    info->bmiHeader.biHeight = -height;  // top row first, as given
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = depth;
    info->bmiHeader.biCompression = BI_RGB;
    if (paletted) {
        info->bmiHeader.biClrUsed = colorCount;
        for (uint32_t i = 0; i < colorCount; ++i)
            info->bmiColors[i] = ::RGBQUAD{colorTable[i].rgbBlue, colorTable[i].rgbGreen, colorTable[i].rgbRed, 0};
    }
    void* bits = nullptr;
    const ::HBITMAP bmp = ::CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bmp || !bits) return 0;
    auto* out = static_cast<uint8_t*>(bits);
    // Rows are padded to a multiple of 4 bytes. Width 5 at 4 bits is 20 bits, so (20+31)/32*4
    // gives 4 bytes. Width 3 at 24 bits is 72 bits, which gives 12 bytes, 9 of them used.
    const size_t pitch = ((static_cast<size_t>(width) * depth + 31) / 32) * 4;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = out + static_cast<size_t>(y) * pitch;
        for (int32_t x = 0; x < width; ++x) {
            // The source is 4 bytes per pixel whatever the section's depth.
            const uint8_t* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
            if (depth == 32) {
                std::copy_n(p, 4, row + x * 4);
            } else if (depth == 24) {
                // The first three bytes are kept; the fourth is dropped.
                std::copy_n(p, 3, row + x * 3);
            } else {
                // A colour missing from the table falls back to entry 0.
                uint32_t index = 0;  // the colour's entry in the table
                for (uint32_t c = 0; c < colorCount; ++c) {
                    if (colorTable[c].rgbBlue == p[0] && colorTable[c].rgbGreen == p[1] && colorTable[c].rgbRed == p[2]) {
                        index = c;
                        break;
                    }
                }
                // depth 1 gives 8 pixels per byte, 4 gives 2, and 8 gives 1. At depth 4, x=2 gives
                // shift 4 (the high nibble) and x=3 gives shift 0 (the low nibble).
                const int perByte = 8 / depth;
                const int shift = (perByte - 1 - x % perByte) * depth;  // leftmost pixel in the high bits
                // OR-ed in so that earlier pixels sharing the byte are kept.
                row[x / perByte] = static_cast<uint8_t>(row[x / perByte] | (index << shift));
            }
        }
    }
    ::GdiFlush();
    // Counted by GdiObjectCount until it is deleted.
    return KeepObject(bmp);
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, uint32_t usage, void** bits, uintptr_t section,
                         uint32_t offset) {
    // Only 32-bit BI_RGB sections without a file mapping are offered.
    if (!info || section || info->bmiHeader.biBitCount != 32 || info->bmiHeader.biCompression != BI_RGB) return 0;
    ::BITMAPINFO n{};
    n.bmiHeader.biSize = sizeof n.bmiHeader;
    n.bmiHeader.biWidth = info->bmiHeader.biWidth;
    n.bmiHeader.biHeight = info->bmiHeader.biHeight;
    n.bmiHeader.biPlanes = 1;
    n.bmiHeader.biBitCount = 32;
    n.bmiHeader.biCompression = BI_RGB;
    return KeepObject(::CreateDIBSection(Dc(dc), &n, usage, bits, nullptr, offset));
}

int GetObject(HGDIOBJ obj, int size, BITMAP* out) {
    ::BITMAP n{};
    // Failure gives 0. Otherwise the size of the library's BITMAP is returned even when out is
    // null or too small, and then nothing is copied.
    const int got = ::GetObjectA(Native<::HGDIOBJ>(obj), sizeof n, &n);
    if (!got) return 0;
    if (out && size >= static_cast<int>(sizeof(BITMAP))) {
        out->bmType = n.bmType;
        out->bmWidth = n.bmWidth;
        out->bmHeight = n.bmHeight;
        out->bmWidthBytes = n.bmWidthBytes;
        out->bmPlanes = n.bmPlanes;
        out->bmBitsPixel = n.bmBitsPixel;
        out->bmBits = n.bmBits;
    }
    return static_cast<int>(sizeof(BITMAP));
}

// ---- device contexts and palettes ------------------------------------------------------------

HDC CreateCompatibleDC(HDC dc) { return KeepObject(::CreateCompatibleDC(Dc(dc))); }

// The context is dropped from the count only once the system has deleted it; a failed delete
// leaves it counted.
bool DeleteDC(HDC dc) {
    if (!::DeleteDC(Dc(dc))) return false;
    gdi.objects.erase(dc);
    return true;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj) {
    // Regions selected into a context would become its clip region: not offered.
    if (gdi.regions.count(obj)) return 0;
    return Handle(::SelectObject(Dc(dc), Native<::HGDIOBJ>(obj)));
}

HGDIOBJ GetCurrentObject(HDC dc, uint32_t type) { return Handle(::GetCurrentObject(Dc(dc), type)); }

HPALETTE SelectPalette(HDC dc, HPALETTE pal, bool forceBackground) {
    return Handle(::SelectPalette(Dc(dc), Native<::HPALETTE>(pal), forceBackground));
}

uint32_t RealizePalette(HDC dc) { return ::RealizePalette(Dc(dc)); }

uint32_t GetDIBColorTable(HDC dc, uint32_t start, uint32_t count, RGBQUAD* out) {
    // A temporary native array of count entries. Only the entries the system filled are copied,
    // and out may be null to learn the count alone.
    std::vector<::RGBQUAD> n(count);
    const UINT got = ::GetDIBColorTable(Dc(dc), start, count, n.data());
    for (UINT i = 0; i < got && out; ++i) out[i] = RGBQUAD{n[i].rgbBlue, n[i].rgbGreen, n[i].rgbRed, n[i].rgbReserved};
    return got;
}

HPALETTE CreatePalette(const LOGPALETTE* lp) {
    // More than 256 entries are refused, so the fixed 256-entry native buffer is never overrun.
    if (!lp || lp->palNumEntries > 256) return 0;
    std::vector<unsigned char> bytes(sizeof(::LOGPALETTE) + 256 * sizeof(::PALETTEENTRY));
    auto* n = reinterpret_cast<::LOGPALETTE*>(bytes.data());
    n->palVersion = lp->palVersion;
    n->palNumEntries = lp->palNumEntries;
    for (uint16_t i = 0; i < lp->palNumEntries; ++i) {
        const PALETTEENTRY& e = lp->palPalEntry[i];
        n->palPalEntry[i] = ::PALETTEENTRY{e.peRed, e.peGreen, e.peBlue, e.peFlags};
    }
    return KeepObject(::CreatePalette(n));
}

HPALETTE CreateHalftonePalette(HDC dc) { return KeepObject(::CreateHalftonePalette(Dc(dc))); }

// As GetDIBColorTable: only the entries read are copied, and out may be null.
uint32_t GetPaletteEntries(HPALETTE pal, uint32_t start, uint32_t count, PALETTEENTRY* out) {
    std::vector<::PALETTEENTRY> n(count);
    const UINT got = ::GetPaletteEntries(Native<::HPALETTE>(pal), start, count, n.data());
    for (UINT i = 0; i < got && out; ++i) out[i] = PALETTEENTRY{n[i].peRed, n[i].peGreen, n[i].peBlue, n[i].peFlags};
    return got;
}

bool DeleteObject(HGDIOBJ obj) {
    // A null handle gives false without a call. The bookkeeping is cleared only when the system's
    // delete succeeds; windowShapes is left alone.
    if (!obj || !::DeleteObject(Native<::HGDIOBJ>(obj))) return false;
    gdi.regions.erase(obj);
    gdi.objects.erase(obj);
    // Cached rectangles from RegionRects go too, so a pointer it returned for this handle is no
    // longer valid.
    gdi.rects.erase(obj);
    return true;
}

bool BitBlt(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, HDC src, int32_t sx, int32_t sy,
            uint32_t rop) {
    return ::BitBlt(Dc(dst), x, y, width, height, Dc(src), sx, sy, rop) != FALSE;
}

// Bitmaps, palettes and memory contexts made here and not yet deleted; regions are counted by
// RegionCount.
size_t GdiObjectCount() { return gdi.objects.size(); }

}  // namespace orvane::platform
