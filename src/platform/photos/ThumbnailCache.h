#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/image/Bitmap.h"

namespace halvane {

// Thumbnails shared with every other program of the desktop, after the
// freedesktop.org thumbnail convention: $XDG_CACHE_HOME/thumbnails (else
// ~/.cache/thumbnails), "normal" at most 128 pixels and "large" at most 256 on
// the longer side, named by the MD5 of the file's URI plus ".png", carrying
// Thumb::URI and Thumb::MTime; a thumbnail whose URI or time does not match
// the file is stale and made anew. Thumbnails are made by scaled JPEG
// decoding, so a big photograph is never decoded at full size for them.
class ThumbnailCache {
public:
    enum class Size { Normal = 128, Large = 256 };

    // `folder`: the thumbnails folder; empty for the user's.
    explicit ThumbnailCache(std::string folder = {});

    const std::string& folder() const { return folder_; }

    // "file://" and the path, escaped as GLib does, so the names match those
    // of other programs.
    static std::string uriForPath(const std::string& path);
    std::string thumbnailPath(const std::string& uri, Size size) const;

    // The smallest size that serves a picture of this many pixels on its longer
    // side, or nothing (0) when it is too big for a thumbnail.
    static int sizeFor(int longerSide);

    // A valid cached thumbnail of the file, or nothing.
    BitmapRef cached(const std::string& path, Size size) const;

    // The cached thumbnail, or one made now from the file and stored. Nothing,
    // with a reason, when the file cannot be decoded.
    BitmapRef thumbnail(const std::string& path, Size size, std::string* reason = nullptr) const;

    // Makes the thumbnail without storing it, from a file or its bytes.
    static BitmapRef make(const std::string& path, Size size, std::string* reason = nullptr);
    static BitmapRef makeFromData(std::string_view bytes, Size size, std::string* reason = nullptr);
    // The two halves of making one: the smallest scaled decode whose longer
    // side still covers the size, and that picture scaled to fit it.
    static BitmapRef decodeForSize(std::string_view bytes, Size size, std::string* reason = nullptr);
    static BitmapRef fitToSize(const BitmapRef& picture, Size size);

    // Stores a thumbnail for the file whose modification time (whole seconds)
    // and size are given.
    bool store(const std::string& path, int64_t mtime, int64_t fileSize, const Bitmap& thumbnail, Size size) const;

private:
    std::string folder_;
};

} // namespace halvane
