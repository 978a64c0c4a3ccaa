#include "content/UrlFetcher.h"

namespace halvane {

void ImmediateUrlFetcher::start(const FetchRequest& request, CancelToken cancel, Done done) {
    if (cancel.isCancelled()) return;
    FetchResult result = fetch(request);
    // Cancelled while it answered: nothing is delivered.
    if (cancel.isCancelled() || !done) return;
    done(std::move(result));
}

} // namespace halvane
