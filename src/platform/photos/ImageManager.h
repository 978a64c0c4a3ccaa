#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/CancelToken.h"
#include "platform/image/Bitmap.h"
#include "platform/photos/PhotoAsset.h"
#include "platform/photos/ThumbnailCache.h"

namespace halvane {

class PhotoLibrary;

enum class ImageContentMode { AspectFit, AspectFill };

struct ImageRequestOptions {
    enum class DeliveryMode {
        Opportunistic,     // a cached thumbnail first (marked degraded) when the final picture takes longer
        HighQualityFormat, // one result at the asked size
        FastFormat,        // one result, quickly: a cached thumbnail, or a scaled decode not resampled further
    };
    enum class Version {
        Current,  // as the picture is now, with an edit applied
        Original, // the untouched original of an edited picture
    };
    DeliveryMode deliveryMode = DeliveryMode::Opportunistic;
    Version version = Version::Current;
    // Pictures are local; kept so callers can say what they would allow.
    bool networkAccessAllowed = false;
};

struct ImageResultInfo {
    bool degraded = false; // a quick stand-in; the final result follows
    std::string error;     // why there is no picture
};

using ImageRequestId = int;

// Pictures of assets at a size, decoded on the library queue and handed back on
// the main queue. Small sizes (at most 256 pixels on the longer side of the
// result) come from the shared thumbnail cache, made once by scaled JPEG
// decoding; larger ones from a scaled decode of the file. The result never
// exceeds the picture's own size: aspect fit is within the target size,
// aspect fill covers it (not cut).
class ImageManager {
public:
    // The target size that asks for the whole picture.
    static constexpr int kMaximumSize = -1;

    explicit ImageManager(PhotoLibrary& library, ThumbnailCache cache = ThumbnailCache());
    ~ImageManager();
    ImageManager(const ImageManager&) = delete;
    ImageManager& operator=(const ImageManager&) = delete;

    using ResultHandler = std::function<void(BitmapRef image, const ImageResultInfo& info)>;

    // The handler runs on the main queue, once (twice when a degraded result
    // comes first), with no picture and a reason on failure. Ids are never 0.
    ImageRequestId requestImage(const PhotoAsset& asset, int targetWidth, int targetHeight, ImageContentMode mode,
                                const ImageRequestOptions& options, ResultHandler handler);
    // After this (on the main thread) the request's handler is not called.
    void cancelImageRequest(ImageRequestId requestId);

    // The final picture on the calling thread.
    BitmapRef image(const PhotoAsset& asset, int targetWidth, int targetHeight, ImageContentMode mode,
                    const ImageRequestOptions& options, std::string* reason = nullptr);

    const ThumbnailCache& thumbnailCache() const { return cache_; }
    // Waits until every started request has run (tests).
    void waitForDone();

private:
    struct Request;
    BitmapRef render(const PhotoAsset& asset, int targetWidth, int targetHeight, ImageContentMode mode,
                     const ImageRequestOptions& options, const std::function<void(BitmapRef)>& degraded,
                     const std::function<bool()>& cancelled, std::function<void()>* afterDelivery,
                     std::string* reason);

    PhotoLibrary& library_;
    ThumbnailCache cache_;
    std::condition_variable idle_;
    int running_ = 0;
    std::atomic<int> nextId_{1};
    std::mutex mutex_;
    std::map<ImageRequestId, std::shared_ptr<Request>> requests_;
    // Cancelled when the manager goes: nothing is delivered after.
    CancelToken alive_;
};

} // namespace halvane
