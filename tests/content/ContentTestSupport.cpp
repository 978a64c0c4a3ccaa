/*
 * Helpers for content tests: pumping the Qt event loop until a condition holds, waiting on a fetch
 * callback through a promise, making small flat-colour PNGs, and a fake fetcher that answers from
 * a map of fixed bodies. FakeFetcher keeps its answers and the list of requested addresses under
 * one mutex, so its calls may come from different threads. fetch records each address before
 * looking it up, so failed requests are counted too.
 */
#include "content/ContentTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>

#include "platform/image/Bitmap.h"
#include "platform/image/PngCodec.h"

namespace halvane::test {

// The condition is tested before each round, so one that already holds returns true at once. Each
// round processes events for up to 20 ms, then sleeps 1 ms, and the limit is compared in whole
// milliseconds.
bool runMainUntil(const std::function<bool()>& done, double limitSeconds) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > qint64(limitSeconds * 1000)) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

FetchResult fetchAndWait(UrlFetcher& fetcher, const FetchRequest& request, double limitSeconds) {
    // The promise is shared with the callback, so it stays alive if the answer comes after this
    // function has given up.
    auto promise = std::make_shared<std::promise<FetchResult>>();
    std::future<FetchResult> future = promise->get_future();
    // A default CancelToken is passed.
    fetcher.start(request, CancelToken(), [promise](FetchResult result) { promise->set_value(std::move(result)); });
    if (future.wait_for(std::chrono::duration<double>(limitSeconds)) != std::future_status::ready) {
        // On timeout, the result carries only the error text.
        FetchResult none;
        none.error = "no answer in time";
        return none;
    }
    return future.get();
}

// Every pixel gets the given value in its first channel, 40 and 90 in the next two, and 255 in the
// fourth.
std::string pngBytes(int width, int height, unsigned char red) {
    BitmapRef b = Bitmap::create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = b->pixel(x, y);
            p[0] = red, p[1] = 40, p[2] = 90, p[3] = 255;
        }
    return *encodePng(*b);
}

void FakeFetcher::answer(const std::string& url, const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[url] = body;
}

FetchResult FakeFetcher::fetch(const FetchRequest& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request.url);
    FetchResult result;
    auto it = answers_.find(request.url);
    if (it == answers_.end()) {
        result.error = "no such server";
        return result;
    }
    // Only a body longer than maxBytes fails; one of exactly maxBytes passes.
    if (int64_t(it->second.size()) > request.maxBytes) {
        result.error = "too large";
        return result;
    }
    // Every known address answers with status 200 and its stored body.
    result.ok = true;
    result.status = 200;
    result.body = it->second;
    return result;
}

// Counts exact string matches, so two spellings of one address count apart.
int FakeFetcher::count(const std::string& url) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return int(std::count(requests_.begin(), requests_.end(), url));
}

// Returns a copy, in request order, taken under the lock.
std::vector<std::string> FakeFetcher::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

} // namespace halvane::test
