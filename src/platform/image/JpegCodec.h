#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/image/ImageCodec.h"

namespace halvane {

// libjpeg-turbo behind the calls of ImageCodec.h; most callers want those.
// `maxPixels` here is already resolved (never 0).
BitmapRef decodeJpeg(std::string_view bytes, const DecodeOptions& options, int64_t maxPixels, std::string* reason);
std::optional<ImageInfo> readJpegInfo(std::string_view bytes, std::string* reason);

// The 1/n scale (1, 2, 4 or 8) a decode with these options uses for a JPEG of
// this stored size and orientation.
int jpegScaleDenominator(int width, int height, int orientation, const DecodeOptions& options);

} // namespace halvane
