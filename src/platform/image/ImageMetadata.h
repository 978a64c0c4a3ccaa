#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace halvane {

// The metadata of a photograph, kept with its decoded pixels so that a saved
// picture carries it on. The pixels of a decoded Bitmap are always upright:
// `orientation` tells how the source was stored, and every writer resets it
// to 1 (normal) in what it writes.
struct ImageMetadata {
    std::string exif;             // TIFF-structured EXIF block, without the "Exif\0\0" prefix
    std::string xmp;              // XMP packet (XML text)
    std::string icc;              // ICC colour profile
    int orientation = 1;          // EXIF orientation of the source, 1..8
    std::string dateTimeOriginal; // "YYYY:MM:DD HH:MM:SS", empty when unknown

    bool empty() const { return exif.empty() && xmp.empty() && icc.empty(); }
};

using ImageMetadataRef = std::shared_ptr<const ImageMetadata>;

// Fills orientation and dateTimeOriginal from metadata.exif (1 and empty when
// the block is missing or unreadable). Never throws.
void parseExifFields(ImageMetadata& metadata);

// An EXIF date "YYYY:MM:DD HH:MM:SS" as local wall-clock time (EXIF dates
// carry no zone). Nothing for an empty, unset ("0000:00:00 00:00:00") or
// malformed date; trailing spaces and NULs are ignored.
std::optional<std::chrono::system_clock::time_point> parseExifDate(std::string_view text);

// When the photograph was taken, from its DateTimeOriginal; nothing without
// metadata or a usable date. The one reader of the date for every caller.
std::optional<std::chrono::system_clock::time_point> dateTaken(const ImageMetadata* metadata);

// The EXIF block to write with a picture of the given pixel size: orientation
// set to 1, pixel dimensions updated, the stale embedded thumbnail dropped,
// everything else kept. Empty when the source has no (readable) EXIF.
std::string exifForOutput(const ImageMetadata& metadata, int width, int height);

// Builds a fresh EXIF block holding the given fields (tests and callers that
// stamp a picture of their own). Orientation 1..8; empty date leaves it out.
std::string makeExif(int orientation, const std::string& dateTimeOriginal = {});

// The XMP packet with any tiff:Orientation set to 1, so that it agrees with
// the EXIF block written beside it.
std::string xmpForOutput(const std::string& xmp);

} // namespace halvane
