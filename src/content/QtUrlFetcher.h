#pragma once

#include "content/UrlFetcher.h"

namespace halvane {

// Fetching through Qt Network, without holding any thread while waiting: the
// replies live on one network thread of the process (its own event loop and
// network manager, made on first use and stopped when the QCoreApplication
// goes), and `done` runs there. Only http and https; redirects are followed
// by hand (at most five) and only to http or https, never from https down to
// http; the answer is bounded by the request's size cap and time-out; a body
// shorter than its announced length is a failure. Cancelling aborts the reply.
class QtUrlFetcher : public UrlFetcher {
public:
    void start(const FetchRequest& request, CancelToken cancel, Done done) override;
};

} // namespace halvane
