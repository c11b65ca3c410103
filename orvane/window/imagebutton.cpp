// The image-button control: its window procedure, the BMP loader with a
// palette, and the bitmap-to-region builder.
#include "orvane/window/imagebutton.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "orvane/texture/bmp.h"

namespace orvane {

using namespace platform;

std::string BMPTYPE;

namespace {

std::string ImageFile(const char* state) { return BMPTYPE + state + ".BMP"; }

// A memory device context holding an image and its palette, ready to be
// copied to the button. A missing image leaves the context without one.
HDC PrepareImage(HBITMAP image, HPALETTE palette) {
    HDC dc = CreateCompatibleDC(0);
    if (!dc) return 0;
    if (image) SelectObject(dc, image);
    if (palette) {
        SelectPalette(dc, palette, false);
        RealizePalette(dc);
    }
    return dc;
}

// The image goes with its palette: both were made for this context alone.
void ReleaseImage(HDC dc) {
    const HGDIOBJ image = GetCurrentObject(dc, OBJ_BITMAP);
    const HGDIOBJ palette = GetCurrentObject(dc, OBJ_PAL);
    DeleteDC(dc);
    if (image) DeleteObject(image);
    if (palette) DeleteObject(palette);
}

uintptr_t State(HWND w) { return GetProp(w, HOVERMODE); }
void SetState(HWND w, uintptr_t state) { SetProp(w, HOVERMODE, state); }
void Redraw(HWND w) { InvalidateRect(w, nullptr, false); }

// A loaded image, or why there is none.
struct LoadedImage {
    HBITMAP bitmap = 0;
    HPALETTE palette = 0;
    bool tooLarge = false;  // over BUTTONMAXPIXELS or BUTTONMAXSIDE
    int32_t width = 0, height = 0;
};

LoadedImage LoadImageFile(const char* file);

void ReleaseLoaded(const LoadedImage& image) {
    if (image.bitmap) DeleteObject(image.bitmap);
    if (image.palette) DeleteObject(image.palette);
}

LRESULT OnCreate(HWND w) {
    const std::string normalFile = ImageFile("N");
    const std::string files[3] = {normalFile, ImageFile("H"), ImageFile("P")};
    LoadedImage images[3];
    for (int i = 0; i < 3; ++i) images[i] = LoadImageFile(files[i].c_str());
    for (int i = 0; i < 3; ++i) {
        if (!images[i].tooLarge) continue;
        // Expanding it would cost gigabytes and seconds: no button rather than a stalled program.
        std::fprintf(stderr,
                     "IMAGEBUTTON %u: \"%s\" is %d x %d pixels, more than a button image may have "
                     "(%llu pixels, %d a side); no button is made\n",
                     GetDlgCtrlID(w), files[i].c_str(), static_cast<int>(images[i].width),
                     static_cast<int>(images[i].height), static_cast<unsigned long long>(BUTTONMAXPIXELS),
                     static_cast<int>(BUTTONMAXSIDE));
        std::fflush(stderr);
        for (const LoadedImage& image : images) ReleaseLoaded(image);
        return -1;
    }

    const HBITMAP normal = images[0].bitmap;
    const HPALETTE palette = images[0].palette;
    BITMAP bm;
    if (normal) {
        GetObject(normal, sizeof bm, &bm);
    } else {
        // Without its normal image the button has nothing to show or click.
        std::fprintf(stderr, "IMAGEBUTTON %u: cannot load \"%s\"; the button is given no size\n",
                     GetDlgCtrlID(w), normalFile.c_str());
        std::fflush(stderr);
    }
    // Keep the client position the button was created at, sized to its image.
    RECT self;
    GetWindowRect(w, &self);
    POINT origin;
    if (const HWND parent = GetParent(w)) ClientToScreen(parent, &origin);
    MoveWindow(w, self.left - origin.x, self.top - origin.y, bm.bmWidth, bm.bmHeight, false);

    SetProp(w, NORMALBMP, PrepareImage(normal, palette));
    SetProp(w, HOVERBMP, PrepareImage(images[1].bitmap, images[1].palette));
    SetProp(w, PRESSBMP, PrepareImage(images[2].bitmap, images[2].palette));
    SetState(w, BUTTON_NORMAL);

    if (const HRGN shape = BITMAPTOREGION(normalFile.c_str(), BUTTONTRANSCOLOR, BUTTONTOLERANCE)) {
        // The window owns its shape; the button keeps an identical copy for hit-testing.
        const HRGN hit = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(hit, shape, 0, RGN_COPY);
        SetWindowRgn(w, shape, false);
        SetProp(w, BUTTONRGN, hit);
    }
    return 0;
}

LRESULT OnDestroy(HWND w) {
    RemoveProp(w, HOVERMODE);
    if (const HRGN hit = static_cast<HRGN>(GetProp(w, BUTTONRGN))) DeleteObject(hit);
    RemoveProp(w, BUTTONRGN);
    for (const char* prop : {PRESSBMP, HOVERBMP, NORMALBMP}) {
        if (const HDC dc = static_cast<HDC>(GetProp(w, prop))) ReleaseImage(dc);
        RemoveProp(w, prop);
    }
    return 0;
}

LRESULT OnPaint(HWND w) {
    RECT rc;
    GetWindowRect(w, &rc);
    HDC image = 0;
    switch (State(w)) {
    case BUTTON_NORMAL: image = static_cast<HDC>(GetProp(w, NORMALBMP)); break;
    case BUTTON_HOVER: image = static_cast<HDC>(GetProp(w, HOVERBMP)); break;
    case BUTTON_PRESSED: image = static_cast<HDC>(GetProp(w, PRESSBMP)); break;
    default: break;
    }
    if (image && GetCurrentObject(image, OBJ_BITMAP)) {
        PAINTSTRUCT ps;
        const HDC dc = BeginPaint(w, &ps);
        BitBlt(dc, 0, 0, rc.right - rc.left, rc.bottom - rc.top, image, 0, 0, SRCCOPY);
        EndPaint(w, &ps);
    } else {
        // Nothing to draw for this state: the window keeps what it shows, and
        // must not stay invalid and be asked to paint again and again.
        ValidateRect(w, nullptr);
    }
    return 0;
}

LRESULT OnMouseMove(HWND w, WPARAM keys, LPARAM pos) {
    const HRGN hit = static_cast<HRGN>(GetProp(w, BUTTONRGN));
    const uintptr_t state = State(w);
    if (!hit || !state) return 0;
    // Unsigned halves: a captured pointer left of or above the button reads far
    // right or below, outside the shape either way.
    const int32_t x = static_cast<int32_t>(static_cast<uint32_t>(pos) & 0xFFFFu);
    const int32_t y = static_cast<int32_t>((static_cast<uint32_t>(pos) >> 16) & 0xFFFFu);
    if (PtInRegion(hit, x, y)) {
        if (state == BUTTON_NORMAL) {
            SetState(w, (keys & (MK_LBUTTON | MK_RBUTTON)) ? BUTTON_PRESSED : BUTTON_HOVER);
            SetCapture(w);
            Redraw(w);
        }
    } else {
        SetState(w, BUTTON_NORMAL);
        ReleaseCapture();
        Redraw(w);
    }
    return 0;
}

LRESULT OnLButtonDown(HWND w) {
    SetCapture(w);
    SetState(w, BUTTON_PRESSED);
    Redraw(w);
    return 0;
}

LRESULT OnLButtonUp(HWND w) {
    if (State(w) == BUTTON_PRESSED) PostMessage(GetParent(w), WM_COMMAND, LOWORD(GetDlgCtrlID(w)), 0);
    SetState(w, BUTTON_NORMAL);
    ReleaseCapture();
    Redraw(w);
    return 0;
}

// The rectangle buffer of the region builder: the 32-byte region-data header
// followed by room for `capacity` rectangles, grown in steps of ALLOC_UNIT.
struct RectBuffer {
    std::vector<unsigned char> bytes;
    uint32_t capacity = 0;
    RGNDATAHEADER header;

    void Reset() {
        header.dwSize = sizeof(RGNDATAHEADER);
        header.iType = RDH_RECTANGLES;
        header.nCount = 0;
        header.nRgnSize = 0;
        header.rcBound = RECT{2147483647, 2147483647, 0, 0};
    }
    void Grow() {
        capacity += ALLOC_UNIT;
        bytes.resize(sizeof(RGNDATAHEADER) + size_t{capacity} * sizeof(RECT));
    }
    void Add(int32_t left, int32_t top, int32_t right, int32_t bottom) {
        if (header.nCount >= capacity) Grow();
        const RECT r{left, top, right, bottom};
        std::memcpy(bytes.data() + sizeof(RGNDATAHEADER) + size_t{header.nCount} * sizeof(RECT), &r, sizeof r);
        RECT& b = header.rcBound;
        b.left = std::min(b.left, left);
        b.top = std::min(b.top, top);
        b.right = std::max(b.right, right);
        b.bottom = std::max(b.bottom, bottom);
        ++header.nCount;
    }
    // The gathered rectangles as a region.
    HRGN ToRegion() {
        std::memcpy(bytes.data(), &header, sizeof header);
        return ExtCreateRegion(nullptr, static_cast<uint32_t>(bytes.size()), reinterpret_cast<const RGNDATA*>(bytes.data()));
    }
};

}  // namespace

LRESULT HOVERBUTTONHANDLER(HWND WND, uint32_t IMSG, WPARAM WPARAM_, LPARAM LPARAM_) {
    switch (IMSG) {
    case WM_CREATE: return OnCreate(WND);
    case WM_DESTROY: return OnDestroy(WND);
    case WM_PAINT: return OnPaint(WND);
    case WM_MOUSEMOVE: return OnMouseMove(WND, WPARAM_, LPARAM_);
    case WM_LBUTTONDOWN: return OnLButtonDown(WND);
    case WM_LBUTTONUP: return OnLButtonUp(WND);
    default: return DefWindowProc(WND, IMSG, WPARAM_, LPARAM_);
    }
}

namespace {

LoadedImage LoadImageFile(const char* file) {
    LoadedImage out;
    BMPIMAGE decoded;
    if (!file) return out;
    // The size is checked from the header, before the pixels are expanded to 32 bits.
    const BMPSTATUS status = LOADBMPFILE(file, decoded, BUTTONMAXPIXELS);
    if (status == BMP_TOO_MANY_PIXELS ||
        (status == BMP_OK && (decoded.WIDTH > BUTTONMAXSIDE || decoded.HEIGHT > BUTTONMAXSIDE))) {
        out.tooLarge = true;
        out.width = decoded.WIDTH;
        out.height = decoded.HEIGHT;
        return out;
    }
    if (status != BMP_OK) return out;
    std::vector<RGBQUAD> table(decoded.PALETTE.size());
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = RGBQUAD{decoded.PALETTE[i].BLUE, decoded.PALETTE[i].GREEN, decoded.PALETTE[i].RED, 0};
    HBITMAP bitmap;
    {
        const std::vector<uint8_t> pixels = BMPTOBGRA32(decoded);
        decoded.PIXELS = {};
        bitmap = CreateImageBitmap(decoded.WIDTH, decoded.HEIGHT, decoded.BITCOUNT, pixels.data(), table.data(),
                                   static_cast<uint32_t>(table.size()));
    }
    if (!bitmap) return out;
    out.bitmap = bitmap;
    out.width = decoded.WIDTH;
    out.height = decoded.HEIGHT;

    BITMAP bm;
    GetObject(bitmap, sizeof bm, &bm);
    if (bm.bmBitsPixel * bm.bmPlanes > 8) {
        const HDC screen = GetDC(0);
        out.palette = CreateHalftonePalette(screen);
        ReleaseDC(0, screen);
    } else {
        const HDC dc = CreateCompatibleDC(0);
        const HGDIOBJ previous = SelectObject(dc, bitmap);
        RGBQUAD colors[256];
        const uint32_t count = GetDIBColorTable(dc, 0, 256, colors);
        LOGPALETTE lp;  // entries past the colour table stay black
        lp.palVersion = 0x300;
        lp.palNumEntries = 256;
        for (uint32_t i = 0; i < count; ++i)
            lp.palPalEntry[i] = PALETTEENTRY{colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue, 0};
        out.palette = CreatePalette(&lp);
        SelectObject(dc, previous);
        DeleteDC(dc);
    }
    return out;
}

}  // namespace

HBITMAP LOADBMPFROMFILE(const char* FILENAME, HPALETTE& PAL) {
    const LoadedImage image = LoadImageFile(FILENAME);
    if (!image.bitmap) return 0;
    PAL = image.palette;
    return image.bitmap;
}

HRGN BITMAPTOREGION(const char* BMPNAME, uint32_t TRANSCOLOR, uint8_t TOLERANCE) {
    HPALETTE palette = 0;
    const HBITMAP image = LOADBMPFROMFILE(BMPNAME, palette);
    if (!image) return 0;
    auto releaseImage = [&] {
        if (palette) DeleteObject(palette);
        DeleteObject(image);
    };
    BITMAP bm;
    GetObject(image, sizeof bm, &bm);

    const HDC memDC = CreateCompatibleDC(0);
    if (!memDC) {
        releaseImage();
        return 0;
    }
    BITMAPINFO bi;
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biWidth = bm.bmWidth;
    bi.bmiHeader.biHeight = bm.bmHeight;  // positive: rows stored bottom-up
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP dib = CreateDIBSection(memDC, &bi, DIB_RGB_COLORS, &bits, 0, 0);
    const HDC copyDC = dib ? CreateCompatibleDC(memDC) : 0;
    if (!dib || !copyDC) {
        if (dib) DeleteObject(dib);
        DeleteDC(memDC);
        releaseImage();
        return 0;
    }
    const HGDIOBJ previousDib = SelectObject(memDC, dib);

    // Copy the image into the 32-bit section through its palette.
    const HGDIOBJ previousImage = SelectObject(copyDC, image);
    const HPALETTE previousPalette = SelectPalette(copyDC, palette, true);
    RealizePalette(copyDC);
    BitBlt(memDC, 0, 0, bm.bmWidth, bm.bmHeight, copyDC, 0, 0, SRCCOPY);
    SelectPalette(copyDC, previousPalette, false);
    SelectObject(copyDC, previousImage);
    DeleteDC(copyDC);

    BITMAP section;
    GetObject(dib, sizeof section, &section);
    const size_t pitch = (static_cast<size_t>(section.bmWidthBytes) + 3) & ~size_t{3};

    const int lr = TRANSCOLOR & 0xFF, lg = (TRANSCOLOR >> 8) & 0xFF, lb = (TRANSCOLOR >> 16) & 0xFF;
    const int hr = std::min(lr + TOLERANCE, 255), hg = std::min(lg + TOLERANCE, 255), hb = std::min(lb + TOLERANCE, 255);
    auto transparent = [&](const uint8_t* p) {
        return p[2] >= lr && p[2] <= hr && p[1] >= lg && p[1] <= hg && p[0] >= lb && p[0] <= hb;
    };

    RectBuffer buffer;
    buffer.Grow();
    buffer.Reset();
    HRGN result = 0;
    bool failed = false;
    // Turns the gathered batch into a region and merges it into the result.
    auto flush = [&] {
        const HRGN batch = buffer.ToRegion();
        if (!batch) {
            failed = true;
        } else if (!result) {
            result = batch;
        } else {
            CombineRgn(result, result, batch, RGN_OR);
            DeleteObject(batch);
        }
        buffer.Reset();
    };

    const auto* base = static_cast<const uint8_t*>(section.bmBits);
    for (int32_t y = 0; y < section.bmHeight && !failed; ++y) {
        const uint8_t* row = base + static_cast<size_t>(section.bmHeight - 1 - y) * pitch;  // bottom-up
        for (int32_t x = 0; x < section.bmWidth; ++x) {
            const int32_t x0 = x;
            while (x < section.bmWidth && !transparent(row + size_t(x) * 4)) ++x;
            if (x > x0) {
                buffer.Add(x0, y, x, y + 1);
                if (buffer.header.nCount == REGIONBATCH) flush();
            }
        }
    }
    if (!failed) flush();  // the last batch, also when it is empty

    SelectObject(memDC, previousDib);
    DeleteObject(dib);
    DeleteDC(memDC);
    releaseImage();
    if (failed) {
        if (result) DeleteObject(result);
        return 0;
    }
    return result;
}

}  // namespace orvane
