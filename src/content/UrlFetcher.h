#pragma once

#include <cstdint>
#include <functional>
#include <string>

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

// Fetches an address and waits for the whole answer, on the calling thread.
// Implementations must be callable from several threads at once.
class UrlFetcher {
public:
    virtual ~UrlFetcher() = default;
    virtual FetchResult fetch(const FetchRequest& request) = 0;
};

// True for an absolute "http://" or "https://" address with a host; the only
// addresses the program fetches.
bool isFetchableAddress(const std::string& url);

} // namespace halvane
