#include "content/PictureDownload.h"

#include <atomic>
#include <memory>

#include "content/ContentNetwork.h"
#include "platform/Dispatch.h"
#include "platform/image/ImageCodec.h"

namespace halvane {

namespace {

BitmapRef decodeBounded(const std::string& bytes, std::string* reason) {
    DecodeOptions options;
    options.maxPixels = PictureDownload::kMaxPixels;
    options.keepMetadata = false;
    return decodeImage(bytes, options, reason);
}

} // namespace

bool PictureDownload::isCached(const std::string& url) {
    return isFetchableAddress(url) && ContentNetwork::cache()->contains(url);
}

BitmapRef PictureDownload::cachedPicture(const std::string& url) {
    if (!isFetchableAddress(url)) return nullptr;
    std::optional<std::string> bytes = ContentNetwork::cache()->get(url);
    if (!bytes || int64_t(bytes->size()) > kMaxBytes) return nullptr;
    std::string reason;
    return decodeBounded(*bytes, &reason);
}

void PictureDownload::start(const std::string& url, Progress progress, Completion completion) {
    std::shared_ptr<UrlFetcher> fetcher = ContentNetwork::fetcher();
    std::shared_ptr<UrlResponseCache> cache = ContentNetwork::cache();
    Dispatch::async(WorkQueue::Library, [url, fetcher, cache, progress = std::move(progress), completion = std::move(completion)]() {
        FetchRequest request;
        request.url = url;
        request.maxBytes = kMaxBytes;
        if (progress) {
            auto lastPercent = std::make_shared<std::atomic<int>>(-1);
            request.progress = [progress, lastPercent](int64_t received, int64_t expected) {
                if (expected <= 0) return;
                const int percent = int(std::min<int64_t>(100, received * 100 / expected));
                if (lastPercent->exchange(percent) == percent) return;
                Dispatch::main([progress, received, expected]() { progress(double(received) / double(expected)); });
            };
        }
        FetchResult result = ContentNetwork::fetchThroughCache(*fetcher, cache.get(), request);
        BitmapRef picture;
        std::string error = result.error;
        if (result.ok) picture = decodeBounded(result.body, &error);
        Dispatch::main([completion, picture, error]() {
            if (completion) completion(picture, picture ? std::string() : error);
        });
    });
}

} // namespace halvane
