#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/image/Bitmap.h"
#include "platform/image/ImageMetadata.h"

namespace halvane {

enum class ImageFormat { Unknown, Jpeg, Png, Heif, Webp, Raw };

// The format by its first bytes (JPEG SOI marker, PNG signature, RIFF WEBP,
// an ISO media file type box of a HEIF brand, the headers of raw files: see
// RawCodec.h); 64 bytes are enough.
ImageFormat sniffImageFormat(std::string_view bytes);

// The format a file name's extension promises, in any letter case: .jpg
// .jpeg .jpe, .png, .heic .heif .hif, .webp, and the raw formats (.dng .cr2
// .cr3 .nef .arw .orf .rw2 .raf .pef ...; see RawCodec.cpp). Unknown for any
// other name.
ImageFormat imageFormatForName(std::string_view name);

// The usual extension of a format, with its dot (".jpg", ".png", ".heic",
// ".webp", ".dng"); empty for Unknown.
const char* fileExtensionFor(ImageFormat format);

// Pictures whose header claims more pixels than this are refused before any
// pixel memory is taken (decompression bombs). 200 MP by default; applies to
// every decode that does not pass its own limit. Thread-safe.
int64_t defaultMaxDecodePixels();
void setDefaultMaxDecodePixels(int64_t pixels);

struct DecodeOptions {
    // Scaled JPEG decoding for thumbnails: the smallest of 1/1, 1/2, 1/4, 1/8
    // of the full size whose upright width and height are both at least these
    // (0 = no bound on that side; both 0 = full size). PNG always decodes at
    // full size.
    int minWidth = 0;
    int minHeight = 0;
    // An explicit JPEG scale 1, 2, 4 or 8 (1/n); wins over minWidth/minHeight.
    int scaleDenominator = 0;
    // Refuse pictures with more pixels than this (0 = defaultMaxDecodePixels()).
    // The limit is checked on the full size claimed by the header.
    int64_t maxPixels = 0;
    // Turn the picture upright by its EXIF orientation. Writers always store
    // orientation 1, so a bitmap decoded with this off is saved as stored.
    bool applyOrientation = true;
    // Attach the source's EXIF/XMP/ICC to the bitmap.
    bool keepMetadata = true;
    // A 1/8 JPEG decode of a common baseline file may go through the
    // project's own DC-only decoder (JpegDcDecoder.h); off = always libjpeg.
    bool allowDcOnlyDecode = true;
    // Raw files: with minWidth/minHeight, the camera's own preview inside the
    // file may answer when it is large enough (thumbnails). Off: the picture
    // is always developed from the sensor data (half size when that is enough).
    bool preferEmbeddedPreview = false;
};

// What a file's header says, without decoding its pixels.
struct ImageInfo {
    ImageFormat format = ImageFormat::Unknown;
    int width = 0;  // stored size
    int height = 0;
    int orientation = 1;
    ImageMetadataRef metadata; // never null in a successful answer

    // Size once turned upright.
    int uprightWidth() const { return orientation >= 5 ? height : width; }
    int uprightHeight() const { return orientation >= 5 ? width : height; }
};

// JPEG, PNG, HEIF (HEIC), WebP or a raw photograph (developed) by content, turned upright,
// premultiplied RGBA. Nothing, with a reason, for corrupt, truncated, empty, oversized or non-image
// input.
BitmapRef decodeImage(std::string_view bytes, std::string* reason = nullptr);
BitmapRef decodeImage(std::string_view bytes, const DecodeOptions& options, std::string* reason = nullptr);
BitmapRef decodeImageFile(const std::string& path, std::string* reason = nullptr);
BitmapRef decodeImageFile(const std::string& path, const DecodeOptions& options, std::string* reason = nullptr);

std::optional<ImageInfo> readImageInfo(std::string_view bytes, std::string* reason = nullptr);
std::optional<ImageInfo> readImageInfoFile(const std::string& path, std::string* reason = nullptr);

// True for formats whose decode can give a smaller picture quickly when
// DecodeOptions::minWidth/minHeight ask for less than the full size (JPEG by
// scaled decoding, raw files by half-size development).
bool decodesReduced(ImageFormat format);

// JPEG file bytes at quality 0.0..1.0, mapped to libjpeg's 1..100 as
// round(quality * 100) clamped to 1..100. Transparent pixels are composited
// over black (the premultiplied colour is written as is; alpha is dropped).
// The bitmap's metadata goes along with orientation reset to 1.
std::optional<std::string> encodeJpeg(const Bitmap& bitmap, double quality, std::string* reason = nullptr);

// File bytes in the given format; quality 0.0..1.0 is used by the lossy ones
// (JPEG, HEIF, WebP). Metadata goes along as encodeJpeg says. Raw files are
// only read: asking for one gives nothing, with a reason.
std::optional<std::string> encodeImage(const Bitmap& bitmap, ImageFormat format, double quality = 0.92,
                                       std::string* reason = nullptr);

// Encodes by format (quality is used for the lossy ones) and writes the file
// atomically. False with a reason on failure; an old file stays untouched.
bool writeImageFile(const Bitmap& bitmap, const std::string& path, ImageFormat format, double quality = 0.92,
                    std::string* reason = nullptr);

} // namespace halvane
