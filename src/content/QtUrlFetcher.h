#pragma once

#include "content/UrlFetcher.h"

namespace halvane {

// Fetching through Qt Network: a network manager of the calling thread and a
// local event loop. Only http and https; redirects are followed by hand (at
// most five) and only to http or https, never from https down to http; the
// answer is bounded by the request's size cap and time-out; a body shorter
// than its announced length is a failure.
class QtUrlFetcher : public UrlFetcher {
public:
    FetchResult fetch(const FetchRequest& request) override;
};

} // namespace halvane
