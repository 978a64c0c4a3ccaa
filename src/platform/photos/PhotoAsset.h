#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace halvane {

enum class MediaType { Unknown = 0, Image = 1 };

// One picture of the library: a file below the library's root. Assets are
// plain values, made by fetches; the file may change or vanish later, so every
// operation on an asset checks the file again.
class PhotoAsset {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    PhotoAsset() = default;

    // The path below the library's root, '/'-separated ("Trips/IMG_1.jpg").
    const std::string& localIdentifier() const { return localIdentifier_; }
    // The absolute path of the picture as it is now (with an edit applied).
    const std::string& path() const { return path_; }
    MediaType mediaType() const { return MediaType::Image; }

    // Upright pixel size, read from the file's header.
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    // EXIF DateTimeOriginal (local time), else the file's modification time.
    TimePoint creationDate() const { return creationDate_; }
    TimePoint modificationDate() const { return modificationDate_; }
    // When the file came into the library (birth time, else status change time).
    TimePoint addedDate() const { return addedDate_; }
    int64_t fileSize() const { return fileSize_; }
    // The first original of an edit is kept in the album's hidden originals
    // folder.
    bool hasAdjustments() const { return hasAdjustments_; }

    bool operator==(const PhotoAsset& other) const { return localIdentifier_ == other.localIdentifier_; }

private:
    friend class LibraryScanner;
    std::string localIdentifier_;
    std::string path_;
    int pixelWidth_ = 0;
    int pixelHeight_ = 0;
    TimePoint creationDate_{};
    TimePoint modificationDate_{};
    TimePoint addedDate_{};
    int64_t fileSize_ = 0;
    bool hasAdjustments_ = false;
};

} // namespace halvane
