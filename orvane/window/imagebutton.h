// The image-button control: a push button drawn from three bitmaps (normal,
// hover, pressed) whose shape is the normal image less its magenta pixels.
// A client sets BMPTYPE to the stem of the image files, creates a child window
// of class "IMAGEBUTTON" with the control id as its menu parameter, and
// receives WM_COMMAND (low word of WPARAM = the id) in the parent.
#pragma once

#include <cstdint>
#include <string>

#include "orvane/platform/platform.h"

namespace orvane {

// Stem of the image file names: BMPTYPE + "N" / "H" / "P" + ".BMP". Read when
// a button is created; buttons created with the same stem share their files.
extern std::string BMPTYPE;

constexpr const char* SZHOVERCLASS = "IMAGEBUTTON";
constexpr const char* NORMALBMP = "NORMALBITMAP";
constexpr const char* HOVERBMP = "HOVERBITMAP";
constexpr const char* PRESSBMP = "PRESSBITMAP";
constexpr const char* HOVERMODE = "HOVERMODEBYTE";
constexpr const char* BUTTONRGN = "HOVERBUTTONREGION";
// Growth step, in rectangles, of the region builder's rectangle buffer.
constexpr uint32_t ALLOC_UNIT = 100;
// Rectangles gathered before they are turned into a region and merged by OR.
constexpr uint32_t REGIONBATCH = 2000;

// The largest image a button takes: BUTTONMAXPIXELS pixels (4096 x 4096) and no side
// over BUTTONMAXSIDE (window coordinates travel in 16-bit halves of LPARAM). A larger
// image is refused from its header, before it is expanded to 32 bits: LOADBMPFROMFILE
// and BITMAPTOREGION return 0, and a button with such an image is not made (its
// CreateWindow returns 0) and says why on standard error.
constexpr uint64_t BUTTONMAXPIXELS = uint64_t{1} << 24;
constexpr int32_t BUTTONMAXSIDE = 32767;

// Button states, the values of the "HOVERMODEBYTE" property.
constexpr uintptr_t BUTTON_NORMAL = 1, BUTTON_HOVER = 2, BUTTON_PRESSED = 3;

// The colour (0x00BBGGRR) and tolerance that cut a button's shape out of its normal image.
constexpr uint32_t BUTTONTRANSCOLOR = 0x00FF00FF;
constexpr uint8_t BUTTONTOLERANCE = 1;

// Window procedure of "IMAGEBUTTON".
platform::LRESULT HOVERBUTTONHANDLER(platform::HWND WND, uint32_t IMSG, platform::WPARAM WPARAM_,
                                     platform::LPARAM LPARAM_);

// Loads a BMP file as a bitmap (uncompressed, or run-length encoded 8- and 4-bit
// files); PAL receives a palette from the colour table (1-, 4- and 8-bit files;
// entries past the table are black) or a halftone palette (deeper files). Returns
// 0, leaving PAL unchanged, when the file cannot be loaded or is larger than a
// button image may be. The caller owns the bitmap and the palette.
platform::HBITMAP LOADBMPFROMFILE(const char* FILENAME, platform::HPALETTE& PAL);

// The region of the pixels of a BMP file that lie outside the colour range
// TRANSCOLOR .. TRANSCOLOR + TOLERANCE (per component, capped at 255): one
// rectangle per horizontal run, in image coordinates with (0, 0) top left.
// An image without opaque pixels gives an empty region; 0 means failure.
// The caller owns the region.
platform::HRGN BITMAPTOREGION(const char* BMPNAME, uint32_t TRANSCOLOR, uint8_t TOLERANCE);

}  // namespace orvane
