#include "platform/photos/ImageManager.h"

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

#include <QThread>

#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/Resample.h"
#include "platform/photos/LibraryFiles.h"
#include "platform/photos/PhotoLibrary.h"

namespace halvane {

struct ImageManager::Request {
    CancelToken cancel;
};

namespace {

// Each pool thread reads pictures into a buffer of its own that it keeps, up
// to a bound, for the next picture.
constexpr size_t kKeptBufferBytes = size_t(64) << 20;

std::string& readBuffer() {
    thread_local std::string buffer;
    return buffer;
}

struct BufferTrim {
    ~BufferTrim() {
        std::string& b = readBuffer();
        if (b.capacity() > kKeptBufferBytes) std::string().swap(b);
    }
};

struct Fitted {
    int width = 0;
    int height = 0;
};

// The result size for a picture of w x h: never larger than the picture.
Fitted fittedSize(int w, int h, int targetWidth, int targetHeight, ImageContentMode mode) {
    if (targetWidth <= 0 || targetHeight <= 0) return {w, h};
    const double sx = double(targetWidth) / w, sy = double(targetHeight) / h;
    double scale = mode == ImageContentMode::AspectFit ? std::min(sx, sy) : std::max(sx, sy);
    scale = std::min(scale, 1.0);
    return {std::max(1, int(std::lround(w * scale))), std::max(1, int(std::lround(h * scale)))};
}

BitmapRef resizedTo(const BitmapRef& picture, const Fitted& size) {
    if (!picture) return nullptr;
    if (picture->width() == size.width && picture->height() == size.height) return picture;
    // A thumbnail smaller than the asked size is not blown up.
    if (picture->width() < size.width && picture->height() < size.height) return picture;
    return resample(*picture, size.width, size.height);
}

} // namespace

ImageManager::ImageManager(PhotoLibrary& library, ThumbnailCache cache)
    : library_(library), cache_(std::move(cache)) {}

ImageManager::~ImageManager() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [id, r] : requests_) r->cancel.cancel();
        requests_.clear();
    }
    waitForDone();
    alive_.cancel();
}

void ImageManager::waitForDone() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return running_ == 0; });
}

BitmapRef ImageManager::render(const PhotoAsset& asset, int targetWidth, int targetHeight, ImageContentMode mode,
                               const ImageRequestOptions& options, const std::function<void(BitmapRef)>& degraded,
                               const std::function<bool()>& cancelled, std::function<void()>* afterDelivery,
                               std::string* reason) {
    std::string path = asset.path();
    if (options.version == ImageRequestOptions::Version::Original) {
        if (auto original = library_.originalPath(asset)) path = *original;
    }
    const bool full = targetWidth == kMaximumSize || targetHeight == kMaximumSize;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (reason) *reason = "cannot reach " + path;
        return nullptr;
    }

    // The size the result will have, from the header the library read.
    int w = asset.pixelWidth(), h = asset.pixelHeight();
    if (path != asset.path() || w <= 0 || h <= 0) {
        auto head = LibraryFiles::readRegularFile(path, 256 * 1024, reason);
        auto info = head ? readImageInfo(*head, reason) : std::nullopt;
        if (!info) {
            auto bytes = LibraryFiles::readRegularFile(path, 0, reason);
            info = bytes ? readImageInfo(*bytes, reason) : std::nullopt;
        }
        if (!info) return nullptr;
        w = info->uprightWidth();
        h = info->uprightHeight();
    }
    const Fitted size = full ? Fitted{w, h} : fittedSize(w, h, targetWidth, targetHeight, mode);
    const int longer = std::max(size.width, size.height);
    const int thumbBox = full ? 0 : ThumbnailCache::sizeFor(longer);
    const bool fast = options.deliveryMode == ImageRequestOptions::DeliveryMode::FastFormat;

    if (thumbBox > 0) {
        const auto box = thumbBox == 128 ? ThumbnailCache::Size::Normal : ThumbnailCache::Size::Large;
        if (auto hit = cache_.cached(path, box)) return fast ? hit : resizedTo(hit, size);
        BufferTrim trim;
        std::string& bytes = readBuffer();
        if (!LibraryFiles::readRegularFileInto(path, bytes, reason) || cancelled()) return nullptr;
        // One scaled decode serves the answer now and the cache after.
        BitmapRef decoded = ThumbnailCache::decodeForSize(bytes, box, reason);
        if (!decoded) return nullptr;
        BitmapRef result = fast ? ThumbnailCache::fitToSize(decoded, box) : resizedTo(decoded, size);
        // The picture goes out first; the cache file is written after, and
        // only when the file did not change while it was read.
        if (afterDelivery) {
            *afterDelivery = [this, path, st, decoded, box] {
                BitmapRef thumb = ThumbnailCache::fitToSize(decoded, box);
                struct stat now {};
                if (thumb && ::stat(path.c_str(), &now) == 0 && now.st_mtime == st.st_mtime &&
                    now.st_size == st.st_size && now.st_ino == st.st_ino &&
                    !cache_.store(path, int64_t(st.st_mtime), int64_t(st.st_size), *thumb, box))
                    Log::format("Could not store a thumbnail of %s", path.c_str());
            };
        }
        return result;
    }

    // A bigger picture: a quick stand-in from the cache while it decodes.
    if (degraded && options.deliveryMode == ImageRequestOptions::DeliveryMode::Opportunistic) {
        if (auto hit = cache_.cached(path, ThumbnailCache::Size::Large)) degraded(hit);
    }
    if (fast && !full) {
        if (auto hit = cache_.cached(path, ThumbnailCache::Size::Large)) return hit;
    }
    BufferTrim trim;
    std::string& bytes = readBuffer();
    if (!LibraryFiles::readRegularFileInto(path, bytes, reason) || cancelled()) return nullptr;
    DecodeOptions decode;
    if (!full) {
        decode.minWidth = size.width;
        decode.minHeight = size.height;
        decode.preferEmbeddedPreview = fast;
    }
    BitmapRef picture = decodeImage(bytes, decode, reason);
    if (!picture || cancelled()) return nullptr;
    if (full || fast) return picture;
    return resizedTo(picture, size);
}

BitmapRef ImageManager::image(const PhotoAsset& asset, int targetWidth, int targetHeight, ImageContentMode mode,
                              const ImageRequestOptions& options, std::string* reason) {
    std::function<void()> after;
    BitmapRef result = render(asset, targetWidth, targetHeight, mode, options, {}, [] { return false; }, &after, reason);
    if (after) after();
    return result;
}

ImageRequestId ImageManager::requestImage(const PhotoAsset& asset, int targetWidth, int targetHeight,
                                          ImageContentMode mode, const ImageRequestOptions& options,
                                          ResultHandler handler) {
    const ImageRequestId id = nextId_++;
    auto request = std::make_shared<Request>();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_[id] = request;
    }
    auto deliver = [this, id, request, handler](BitmapRef image, ImageResultInfo info, bool last) {
        Dispatch::main(alive_, [this, id, request, handler, image = std::move(image), info = std::move(info), last] {
            if (request->cancel.isCancelled()) return;
            if (last) {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.erase(id);
            }
            if (handler) handler(image, info);
        });
    };
    // Thumbnails go newest first (the cells on screen now asked last); a whole
    // picture is what the user is waiting for.
    const bool whole = targetWidth == kMaximumSize || targetHeight == kMaximumSize;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++running_;
    }
    Dispatch::async(
        WorkQueue::Library,
        [this, asset, targetWidth, targetHeight, mode, options, request, deliver] {
            struct Done {
                ImageManager* self;
                ~Done() {
                    std::lock_guard<std::mutex> lock(self->mutex_);
                    if (--self->running_ == 0) self->idle_.notify_all();
                }
            } done{this};
            if (request->cancel.isCancelled()) return;
            std::string reason;
            auto cancelled = [request] { return request->cancel.isCancelled(); };
            auto degraded = [&](BitmapRef stand) {
                if (stand) deliver(std::move(stand), ImageResultInfo{true, {}}, false);
            };
            std::function<void()> after;
            BitmapRef image =
                render(asset, targetWidth, targetHeight, mode, options, degraded, cancelled, &after, &reason);
            if (request->cancel.isCancelled()) return;
            ImageResultInfo info;
            if (!image) {
                info.error = reason;
                Log::format("No picture for %s: %s", asset.localIdentifier().c_str(), reason.c_str());
            }
            deliver(std::move(image), info, true);
            if (after) after();
        },
        whole ? WorkPriority::Visible : WorkPriority::Thumbnail);
    return id;
}

void ImageManager::cancelImageRequest(ImageRequestId requestId) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = requests_.find(requestId);
    if (it == requests_.end()) return;
    it->second->cancel.cancel();
    requests_.erase(it);
}

} // namespace halvane
