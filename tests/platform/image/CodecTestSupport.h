#pragma once

// Helpers shared by the codec tests: synthetic pictures and hand-made files.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/Bitmap.h"

namespace halvane::test {

// A smooth opaque picture with some detail, so JPEG has real work to do.
BitmapRef makePhoto(int width, int height);

// Mean absolute difference over all bytes of two pictures of the same size.
double meanAbsDifference(const Bitmap& a, const Bitmap& b);

// A PNG written by libpng itself from raw rows in PNG's own layout.
struct RawPng {
    int width = 1;
    int height = 1;
    int colorType = 0; // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<std::vector<uint8_t>> rows{};
    std::vector<uint8_t> palette{}; // RGB triples
    std::vector<uint8_t> trnsAlpha{}; // palette transparency
    int trnsGrey = -1;
    std::vector<int> trnsRgb{}; // three values or empty
};
std::string writeRawPng(const RawPng& raw);

// PNG chunk bytes with length and CRC; and a copy of `png` with the chunk
// inserted right after IHDR.
std::string pngChunk(const std::string& type, const std::string& data);
std::string insertAfterIhdr(const std::string& png, const std::string& chunk);

// A JPEG with its EXIF replaced (by exiv2) by orientation and date.
std::string withExif(const std::string& jpeg, int orientation, const std::string& dateTimeOriginal = {});

// A JPEG written by libjpeg from raw samples: `components` 1 (grey), 3 (RGB)
// or 4 (CMYK as Adobe stores it: 255 = no ink); optionally progressive.
std::string writeRawJpeg(int width, int height, int components, const std::vector<uint8_t>& samples,
                         bool progressive = false);

// A picture whose pixels carry their own coordinates (up to 4095 x 4095):
// red = x & 255, green = y & 255, blue = (x >> 8) | (y >> 8) << 4.
BitmapRef makeCornerPicture(int width, int height);

} // namespace halvane::test
