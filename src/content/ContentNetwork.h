#pragma once

#include <memory>

#include "content/UrlFetcher.h"
#include "content/UrlResponseCache.h"
#include "platform/WorkerPool.h"

namespace halvane {

// The fetcher and the answer cache the articles and the stock-image search
// share. By default Qt Network and a cache in UrlResponseCache::defaultFolder();
// tests put a fake fetcher or a loopback server's and a cache of their own.
class ContentNetwork {
public:
    static std::shared_ptr<UrlFetcher> fetcher();
    static void setFetcher(std::shared_ptr<UrlFetcher> fetcher);

    static std::shared_ptr<UrlResponseCache> cache();
    static void setCache(std::shared_ptr<UrlResponseCache> cache);

    // The cached answer for the address when there is one, else fetched and,
    // when it came whole, kept in the cache. Refuses anything but http and
    // https. The cache is read and written on the library queue, and `done`
    // runs there (at `priority`), once, or never when `cancel` is cancelled
    // first. The fetch itself holds no thread while it waits.
    static void fetchThroughCache(std::shared_ptr<UrlFetcher> fetcher, std::shared_ptr<UrlResponseCache> cache,
                                  FetchRequest request, CancelToken cancel, UrlFetcher::Done done,
                                  WorkPriority priority = WorkPriority::Visible);
};

} // namespace halvane
