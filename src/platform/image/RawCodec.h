#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/image/ImageCodec.h"

namespace halvane {

// LibRaw behind the calls of ImageCodec.h: DNG and the cameras' own raw
// formats, developed with the camera's white balance into sRGB, 8 bits.
//
// Which picture a decode gives:
// - DecodeOptions::preferEmbeddedPreview with minWidth/minHeight: the file's
//   own preview (as the camera made it) when it is at least that large;
// - minWidth/minHeight at most half the size: a half-size development (each
//   2 x 2 block of the sensor one pixel, no demosaicing);
// - otherwise the full development.
// Pixels come out upright when DecodeOptions::applyOrientation asks; the
// metadata carries the camera's EXIF fields (date, exposure, camera).
BitmapRef decodeRaw(std::string_view bytes, const DecodeOptions& options, int64_t maxPixels, std::string* reason);
std::optional<ImageInfo> readRawInfo(std::string_view bytes, std::string* reason);
// The same from a file, read by LibRaw as it needs it (the header only, for
// the info): no copy of the whole file is made. A file that does not start
// like a raw file gives a reason holding "not a raw file".
BitmapRef decodeRawFile(const std::string& path, const DecodeOptions& options, int64_t maxPixels,
                        std::string* reason);
std::optional<ImageInfo> readRawInfoFile(const std::string& path, std::string* reason);

// True for the first bytes of a raw file: TIFF-structured (DNG and most
// makers), Olympus, Panasonic, Fujifilm, Canon CR3 and CRW, Minolta, Sigma.
// A plain TIFF passes too; the decoder then says it holds no raw picture.
bool looksLikeRaw(std::string_view bytes);

// True for the extensions of the raw formats we open (lower case, no dot).
bool isRawExtension(std::string_view extension);

} // namespace halvane
