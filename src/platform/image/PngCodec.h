#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/image/Bitmap.h"
#include "platform/image/ImageCodec.h"

namespace halvane {

// PNG file bytes of the picture (8-bit RGBA, or RGB when fully opaque);
// nothing when encoding fails. The bitmap's metadata goes along: EXIF as an
// eXIf chunk with orientation 1, the ICC profile as iCCP, XMP as iTXt.
std::optional<std::string> encodePng(const Bitmap& bitmap);

// libpng behind the calls of ImageCodec.h; most callers want those.
// Any bit depth, palette, grey, grey+alpha, tRNS and interlacing; 16-bit
// samples are scaled to 8; straight alpha becomes premultiplied.
BitmapRef decodePng(std::string_view bytes, const DecodeOptions& options, int64_t maxPixels, std::string* reason);
std::optional<ImageInfo> readPngInfo(std::string_view bytes, std::string* reason);

} // namespace halvane
