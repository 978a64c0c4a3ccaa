#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/CancelToken.h"

namespace halvane {

struct FetchRequest {
    std::string url;
    // Answers longer than this fail the request (a hostile or broken server
    // cannot fill the memory).
    int64_t maxBytes = 10 * 1024 * 1024;
    double timeoutSeconds = 60.0;
    // Bytes received and expected (-1 when unknown), on the fetching thread.
    std::function<void(int64_t received, int64_t expected)> progress;
};

struct FetchResult {
    bool ok = false;
    int status = 0;
    std::string body;
    // Why it failed. Never holds the address: addresses may carry a key.
    std::string error;
};

// Fetches an address without waiting for it: `start` returns at once and
// `done` runs once with the whole answer, on the fetcher's own thread, or
// not at all when `cancel` is cancelled first. No thread is held while the
// answer is on its way, so `done` must be quick: decoding, parsing and
// writing files go to a worker queue. Implementations must be callable from
// several threads at once.
class UrlFetcher {
public:
    using Done = std::function<void(FetchResult)>;

    virtual ~UrlFetcher() = default;
    virtual void start(const FetchRequest& request, CancelToken cancel, Done done) = 0;
};

// Stand-ins that know their answer at once (fixed answers, no network):
// `fetch` answers on the calling thread and `done` follows there.
class ImmediateUrlFetcher : public UrlFetcher {
public:
    virtual FetchResult fetch(const FetchRequest& request) = 0;
    void start(const FetchRequest& request, CancelToken cancel, Done done) override;
};

// True for an absolute "http://" or "https://" address with a host; the only
// addresses the program fetches.
bool isFetchableAddress(const std::string& url);

} // namespace halvane
