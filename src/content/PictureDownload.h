#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/CancelToken.h"
#include "platform/WorkerPool.h"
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

    // True when the cache holds the address's bytes (it may look at a file).
    static bool isCached(const std::string& url);

    // Takes the picture from the cache or fetches it, and decodes it on the
    // library queue (at `priority`). Once `cancel` is cancelled the download
    // is aborted and neither callback runs again.
    static void start(const std::string& url, CancelToken cancel, Progress progress, Completion completion,
                      WorkPriority priority = WorkPriority::Visible);
};

} // namespace halvane
