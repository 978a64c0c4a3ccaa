#pragma once

// Helpers of the article and stock-image screen tests.

#include <QImage>
#include <QPointF>
#include <QTemporaryDir>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "content/UrlFetcher.h"

namespace halvane {
class Window;
}

namespace halvane::contenttest {

// Runs the event loop (background work hands its results back through it)
// until the condition holds; false when it did not within the limit.
bool pumpUntil(const std::function<bool()>& done, double limitSeconds = 20.0);
void pumpFor(double seconds);

// Real Qt mouse events on the window's viewport, at window points.
void tapAt(Window& window, QPointF at);

// PNG bytes of a picture with something in it (colours across and down).
std::string pictureBytes(int width, int height, int seed);

// Fixed answers by address, counted; anything else fails like a dead
// server. Answers can be held back until released, and report progress in
// two halves (the first before any hold).
class FakeFetcher : public ImmediateUrlFetcher {
public:
    void answer(const std::string& url, const std::string& body);
    void hold(const std::string& url);
    void release(const std::string& url);
    void releaseAll();
    FetchResult fetch(const FetchRequest& request) override;

    int count(const std::string& url) const;
    int total() const;
    std::vector<std::string> requests() const;
    // True once a request for the address is waiting in a hold.
    bool isWaiting(const std::string& url) const;

private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::map<std::string, std::string> answers_;
    std::set<std::string> held_;
    std::set<std::string> waiting_;
    std::vector<std::string> requests_;
};

// A home of its own (settings, documents, caches and configuration in a
// temporary folder), no safe inset, light mode.
class TempHome {
public:
    TempHome();
    ~TempHome();
    std::string path() const { return dir_.path().toStdString(); }

private:
    QTemporaryDir dir_;
};

// Once per program: Qt's dispatch on this thread.
void installProgramServices();

// Where the grabs go: build/tests/contentviews-grabs.
QString grabPath(const QString& name);

} // namespace halvane::contenttest
