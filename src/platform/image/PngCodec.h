#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image/Bitmap.h"
#include "platform/image/ImageCodec.h"

namespace halvane {

// PNG file bytes of the picture (8-bit RGBA, or RGB when fully opaque);
// nothing when encoding fails. The bitmap's metadata goes along: EXIF as an
// eXIf chunk with orientation 1, the ICC profile as iCCP, XMP as iTXt.
std::optional<std::string> encodePng(const Bitmap& bitmap);

// A tEXt chunk: Latin-1 key of 1..79 characters and its text.
struct PngText {
    std::string key;
    std::string text;
};

// The same, with text chunks written before the pixels (thumbnail caches keep
// their Thumb::URI and Thumb::MTime there).
std::optional<std::string> encodePng(const Bitmap& bitmap, const std::vector<PngText>& texts);

// The text chunks found before the pixels; empty for data that is no PNG.
std::vector<PngText> readPngText(std::string_view bytes);

// libpng behind the calls of ImageCodec.h; most callers want those.
// Any bit depth, palette, grey, grey+alpha, tRNS and interlacing; 16-bit
// samples are scaled to 8; straight alpha becomes premultiplied.
BitmapRef decodePng(std::string_view bytes, const DecodeOptions& options, int64_t maxPixels, std::string* reason);
std::optional<ImageInfo> readPngInfo(std::string_view bytes, std::string* reason);

} // namespace halvane
