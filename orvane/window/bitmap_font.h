// A small built-in bitmap font for the text the window layer draws itself
// (the status bar): 5 × 9 pixel glyphs, 7 rows above the baseline and 2 below.
#pragma once

#include <cstdint>

namespace orvane {

constexpr int kGlyphWidth = 5, kGlyphHeight = 9, kGlyphAscent = 7, kGlyphAdvance = 6;

// The glyph's rows from top to bottom, bit 4 the leftmost pixel. Letters,
// digits, the space and common punctuation; any other character gets a box.
const uint8_t* GlyphRows(char c);

}  // namespace orvane
