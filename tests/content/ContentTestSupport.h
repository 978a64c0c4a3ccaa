#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "content/UrlFetcher.h"

namespace halvane::test {

// Runs the main queue (the Qt event loop of the test's thread) until `done`
// holds; false when it did not within the generous limit.
bool runMainUntil(const std::function<bool()>& done, double limitSeconds = 30.0);

// Starts a fetch and waits for its outcome, which comes on the fetcher's own
// thread; a failed result ("no answer in time") when none came within the
// generous limit.
FetchResult fetchAndWait(UrlFetcher& fetcher, const FetchRequest& request, double limitSeconds = 30.0);

// A small PNG of a flat colour.
std::string pngBytes(int width, int height, unsigned char red);

// Fixed answers by address, counted; anything else fails like a dead server.
class FakeFetcher : public ImmediateUrlFetcher {
public:
    void answer(const std::string& url, const std::string& body);
    FetchResult fetch(const FetchRequest& request) override;
    int count(const std::string& url) const;
    std::vector<std::string> requests() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> answers_;
    std::vector<std::string> requests_;
};

} // namespace halvane::test
