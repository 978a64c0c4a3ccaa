#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/image/ImageCodec.h"

namespace halvane {

// libheif behind the calls of ImageCodec.h (HEIC, primary image only). Pixels come out upright: the file's own rotation and mirroring
// (irot/imir) are applied, so the EXIF orientation is reported as 1.
// With DecodeOptions::minWidth/minHeight an embedded thumbnail at least that
// large is decoded instead of the full picture.
BitmapRef decodeHeif(std::string_view bytes, const DecodeOptions& options, int64_t maxPixels, std::string* reason);
std::optional<ImageInfo> readHeifInfo(std::string_view bytes, std::string* reason);
// The same from an open file, reading only the boxes it needs: the picture
// data sits behind the header and is never touched.
std::optional<ImageInfo> readHeifInfoFromFile(int fd, std::string* reason);

// True when this system's libheif can write HEVC (HEIC) pictures.
bool canEncodeHeif();

// HEIC file bytes at quality 0.0..1.0 with the bitmap's EXIF (orientation 1),
// XMP and ICC profile, and a thumbnail of 320 pixels on its longer side for
// larger pictures.
std::optional<std::string> encodeHeif(const Bitmap& bitmap, double quality, std::string* reason);

// True for an ISO base media file of a HEIC still-picture brand that libheif
// can read.
bool looksLikeHeif(std::string_view bytes);

} // namespace halvane
