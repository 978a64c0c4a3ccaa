/*
 * Holds the process-wide fetcher and response cache behind one mutex, creating each on first use,
 * and runs fetches that consult the cache first. fetchThroughCache moves to the library queue and
 * answers from the cache when an entry fits within maxBytes. Otherwise it starts the fetcher, and
 * when the callback arrives it moves back to the library queue to apply the size limit, store a
 * successful body and call done. Cancellation is checked before any work and again before done
 * runs after a fetch.
 */
#include "content/ContentNetwork.h"

#include <mutex>

#include "content/QtUrlFetcher.h"
#include "platform/Dispatch.h"

namespace halvane {

namespace {

// Function-local statics give one instance each; this mutex guards every read and assignment of
// the two shared pointers below.
std::mutex& networkMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<UrlFetcher>& sharedFetcher() {
    static std::shared_ptr<UrlFetcher> f;
    return f;
}
std::shared_ptr<UrlResponseCache>& sharedCache() {
    static std::shared_ptr<UrlResponseCache> c;
    return c;
}

} // namespace

std::shared_ptr<UrlFetcher> ContentNetwork::fetcher() {
    std::lock_guard<std::mutex> lock(networkMutex());
    // Built lazily, so setFetcher(nullptr) makes the next call create a fresh QtUrlFetcher.
    if (!sharedFetcher()) sharedFetcher() = std::make_shared<QtUrlFetcher>();
    return sharedFetcher();
}

void ContentNetwork::setFetcher(std::shared_ptr<UrlFetcher> fetcher) {
    std::lock_guard<std::mutex> lock(networkMutex());
    sharedFetcher() = std::move(fetcher);
}

std::shared_ptr<UrlResponseCache> ContentNetwork::cache() {
    std::lock_guard<std::mutex> lock(networkMutex());
    // As with the fetcher, clearing the cache with setCache(nullptr) makes the next call build a
    // new one in the default folder.
    if (!sharedCache()) sharedCache() = std::make_shared<UrlResponseCache>(UrlResponseCache::defaultFolder());
    return sharedCache();
}

void ContentNetwork::setCache(std::shared_ptr<UrlResponseCache> cache) {
    std::lock_guard<std::mutex> lock(networkMutex());
    sharedCache() = std::move(cache);
}

void ContentNetwork::fetchThroughCache(std::shared_ptr<UrlFetcher> fetcher, std::shared_ptr<UrlResponseCache> cache,
                                       FetchRequest request, CancelToken cancel, UrlFetcher::Done done,
                                       WorkPriority priority) {
    Dispatch::async(
        WorkQueue::Library,
        [fetcher = std::move(fetcher), cache = std::move(cache), request = std::move(request), cancel,
         done = std::move(done), priority]() mutable {
            // Cancelled before the job runs: done is never called.
            if (cancel.isCancelled()) return;
            FetchResult result;
            // The address is checked before the cache, so a refused address never reads it.
            if (!isFetchableAddress(request.url)) {
                result.error = "not an http or https address";
                done(std::move(result));
                return;
            }
            if (cache) {
                // A cached body larger than this request's limit is not served; with 3 MB cached
                // and maxBytes of 1 MB the address is fetched again.
                if (std::optional<std::string> bytes = cache->get(request.url);
                    bytes && int64_t(bytes->size()) <= request.maxBytes) {
                    result.ok = true;
                    result.status = 200;
                    result.body = std::move(*bytes);
                    done(std::move(result));
                    return;
                }
            }
            if (!fetcher) {
                result.error = "no fetcher";
                done(std::move(result));
                return;
            }
            // Copied out so the callback keeps the limit and the cache key on its own.
            const int64_t maxBytes = request.maxBytes;
            const std::string url = request.url;
            fetcher->start(request, cancel,
                           [cache, cancel, done = std::move(done), maxBytes, url, priority](FetchResult fetched) {
                               // The answer arrives on the fetcher's thread; the cache writes a file.
                               Dispatch::async(
                                   WorkQueue::Library,
                                   [cache, cancel, done, maxBytes, url, fetched = std::move(fetched)]() mutable {
                                       if (cancel.isCancelled()) return;
                                       // A body over the limit turns into a failure with an empty
                                       // body, and so it is not cached below.
                                       if (fetched.ok && int64_t(fetched.body.size()) > maxBytes) {
                                           fetched.ok = false;
                                           fetched.body.clear();
                                           fetched.error = "the answer is larger than " + std::to_string(maxBytes) +
                                                           " bytes";
                                       }
                                       // Only successful bodies within the limit are stored, keyed
                                       // by the requested address.
                                       if (fetched.ok && cache) cache->put(url, fetched.body);
                                       done(std::move(fetched));
                                   },
                                   priority);
                           });
        },
        priority);
}

} // namespace halvane
