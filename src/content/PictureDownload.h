#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/image/Bitmap.h"

namespace halvane {

// Pictures of the stock-image search, fetched once through the shared answer
// cache: thumbnails for the grid and the large picture a user chooses. Only
// http and https addresses; answers and pictures are bounded in size.
class PictureDownload {
public:
    static constexpr int64_t kMaxBytes = 32 * 1024 * 1024;
    static constexpr int64_t kMaxPixels = 48 * 1000 * 1000;

    // Fraction 0..1 of the bytes so far, on the main queue, at most once per
    // whole percent.
    using Progress = std::function<void(double fraction)>;
    // The decoded picture on the main queue; nothing when the download or the
    // decoding failed (`error` says why, never with the address).
    using Completion = std::function<void(BitmapRef picture, const std::string& error)>;

    // True when the cache holds the address's bytes: choosing it opens at once.
    static bool isCached(const std::string& url);
    // The cached picture decoded now, or nothing.
    static BitmapRef cachedPicture(const std::string& url);

    // Fetches (or takes from the cache) and decodes on the background queue.
    static void start(const std::string& url, Progress progress, Completion completion);
};

} // namespace halvane
