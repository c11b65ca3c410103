// Reader of cursor (.cur) and icon (.ico) files: the first image of the file
// as straight RGBA, top row first, with the cursor's hot spot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::platform {

struct CursorImage {
    int32_t width = 0, height = 0;
    int32_t hotX = 0, hotY = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes
};

// Decodes uncompressed DIB images of 1, 4, 8, 24 or 32 bits with their AND
// mask. Returns false, with a reason in `error`, for anything else.
bool DecodeCursorFile(const uint8_t* data, size_t size, CursorImage* out, std::string* error);
bool LoadCursorImage(const char* fileName, CursorImage* out, std::string* error);

}  // namespace orvane::platform
