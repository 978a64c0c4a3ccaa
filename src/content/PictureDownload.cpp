/*
 * Downloads a picture through the shared content cache and decodes it within fixed limits,
 * reporting progress and the result on the main thread. start caps the fetch at kMaxBytes and
 * reports progress only when the whole percent changes. The decode runs in the fetch callback, off
 * the main thread, and every main-thread callback is dispatched with the cancel token.
 */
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
    // The pixel cap bounds the decoded size; metadata is not kept.
    options.maxPixels = PictureDownload::kMaxPixels;
    options.keepMetadata = false;
    return decodeImage(bytes, options, reason);
}

} // namespace

bool PictureDownload::isCached(const std::string& url) {
    // An address that is not fetchable never counts as cached.
    return isFetchableAddress(url) && ContentNetwork::cache()->contains(url);
}

void PictureDownload::start(const std::string& url, CancelToken cancel, Progress progress, Completion completion,
                            WorkPriority priority) {
    FetchRequest request;
    request.url = url;
    request.maxBytes = kMaxBytes;
    if (progress) {
        // Shared between calls, starting at −1 so the first percent always passes.
        auto lastPercent = std::make_shared<std::atomic<int>>(-1);
        request.progress = [progress, lastPercent, cancel](int64_t received, int64_t expected) {
            // An unknown or zero length reports no progress.
            if (expected <= 0) return;
            // 250 of 1000 bytes gives 25, and only a change from the last percent is posted.
            const int percent = int(std::min<int64_t>(100, received * 100 / expected));
            if (lastPercent->exchange(percent) == percent) return;
            Dispatch::main(cancel, [progress, received, expected]() { progress(double(received) / double(expected)); });
        };
    }
    ContentNetwork::fetchThroughCache(
        ContentNetwork::fetcher(), ContentNetwork::cache(), std::move(request), cancel,
        [cancel, completion = std::move(completion)](FetchResult result) {
            // On the library queue: the decode stays off the screen's thread.
            BitmapRef picture;
            std::string error = result.error;
            // A failed or cancelled fetch is not decoded and delivers a null picture with
            // result.error.
            if (result.ok && !cancel.isCancelled()) picture = decodeBounded(result.body, &error);
            Dispatch::main(cancel, [completion, picture, error]() {
                // The error string is empty whenever a picture is returned.
                if (completion) completion(picture, picture ? std::string() : error);
            });
        },
        priority);
}

} // namespace halvane
