#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/image/ImageCodec.h"

namespace halvane {

// libwebp behind the calls of ImageCodec.h: still WebP pictures, lossy or
// lossless; animations are refused (they are not photographs). Turned upright
// by the EXIF orientation like a JPEG; minWidth/minHeight pick a 1/2, 1/4 or
// 1/8 size scaled while decoding.
BitmapRef decodeWebp(std::string_view bytes, const DecodeOptions& options, int64_t maxPixels, std::string* reason);
std::optional<ImageInfo> readWebpInfo(std::string_view bytes, std::string* reason);

// WebP file bytes at quality 0.0..1.0 (lossy) carrying the bitmap's EXIF
// (orientation 1), XMP and ICC profile.
std::optional<std::string> encodeWebp(const Bitmap& bitmap, double quality, std::string* reason);

} // namespace halvane
