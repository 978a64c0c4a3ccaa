#include "content/ContentNetwork.h"

#include <mutex>

#include "content/QtUrlFetcher.h"

namespace halvane {

namespace {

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
    if (!sharedFetcher()) sharedFetcher() = std::make_shared<QtUrlFetcher>();
    return sharedFetcher();
}

void ContentNetwork::setFetcher(std::shared_ptr<UrlFetcher> fetcher) {
    std::lock_guard<std::mutex> lock(networkMutex());
    sharedFetcher() = std::move(fetcher);
}

std::shared_ptr<UrlResponseCache> ContentNetwork::cache() {
    std::lock_guard<std::mutex> lock(networkMutex());
    if (!sharedCache()) sharedCache() = std::make_shared<UrlResponseCache>(UrlResponseCache::defaultFolder());
    return sharedCache();
}

void ContentNetwork::setCache(std::shared_ptr<UrlResponseCache> cache) {
    std::lock_guard<std::mutex> lock(networkMutex());
    sharedCache() = std::move(cache);
}

FetchResult ContentNetwork::fetchThroughCache(UrlFetcher& fetcher, UrlResponseCache* cache, const FetchRequest& request) {
    FetchResult result;
    if (!isFetchableAddress(request.url)) {
        result.error = "not an http or https address";
        return result;
    }
    if (cache) {
        if (std::optional<std::string> bytes = cache->get(request.url);
            bytes && int64_t(bytes->size()) <= request.maxBytes) {
            result.ok = true;
            result.status = 200;
            result.body = std::move(*bytes);
            return result;
        }
    }
    result = fetcher.fetch(request);
    if (result.ok && int64_t(result.body.size()) > request.maxBytes) {
        result.ok = false;
        result.body.clear();
        result.error = "the answer is larger than " + std::to_string(request.maxBytes) + " bytes";
    }
    if (result.ok && cache) cache->put(request.url, result.body);
    return result;
}

} // namespace halvane
