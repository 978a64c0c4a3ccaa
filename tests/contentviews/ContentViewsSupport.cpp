/*
 * Helpers for the Qt screen tests: running the event loop until a condition holds or for a set
 * time, sending real mouse presses, drawing PNG test pictures, a fetcher with fixed answers, and a
 * temporary home. FakeFetcher keeps its answers, held and waiting addresses, and the record of
 * requests under one mutex. fetch blocks on a condition variable while its address is held, so
 * release or releaseAll must come from a thread other than the one fetching. TempHome points the
 * home and XDG variables at a temporary folder and resets settings, inset and appearance.
 */
#include "contentviews/ContentViewsSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "foundation/Settings.h"
#include "foundation/Util.h"
#include "platform/Paths.h"
#include "platform/qt/QtDispatch.h"
#include "platform/views/Window.h"

namespace halvane::contenttest {

bool pumpUntil(const std::function<bool()>& done, double limitSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (!done()) {
        // On timeout the condition is checked once more, so a result that arrived during the last
        // round still counts.
        if (std::chrono::steady_clock::now() > deadline) return done();
        // Handles up to 10 ms of events per round, then sleeps 1 ms so the loop does not spin.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void pumpFor(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Unlike pumpUntil, there is no condition; events are handled until the full time has passed.
    while (std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

namespace {
void sendMouse(Window& window, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    QWidget* vp = window.viewport();
    // Both events name the left button as the cause. The held buttons differ: left while pressed,
    // none after release.
    QMouseEvent e(type, at, vp->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
}
} // namespace

void tapAt(Window& window, QPointF at) {
    sendMouse(window, QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(window, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

std::string pictureBytes(int width, int height, int seed) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, height);
    // Hues step by 47 degrees per seed. For example, seed 2 gives a sky from hue 94 to 134 and a
    // disk at 274.
    sky.setColorAt(0.0, QColor::fromHsv((seed * 47) % 360, 90, 235));
    sky.setColorAt(1.0, QColor::fromHsv((seed * 47 + 40) % 360, 160, 120));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor::fromHsv((seed * 47 + 180) % 360, 120, 200));
    painter.setPen(Qt::NoPen);
    // Both radii are a fraction of the width, so the disk stays round on pictures of any shape.
    painter.drawEllipse(QPointF(width * 0.3, height * 0.35), width * 0.12, width * 0.12);
    painter.setBrush(QColor(30, 40, 30));
    // A dark band fills the bottom quarter, adding more colours to the picture.
    painter.drawRect(QRectF(0, height * 0.75, width, height * 0.25));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

void FakeFetcher::answer(const std::string& url, const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[url] = body;
}

void FakeFetcher::hold(const std::string& url) {
    std::lock_guard<std::mutex> lock(mutex_);
    held_.insert(url);
}

void FakeFetcher::release(const std::string& url) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_.erase(url);
    }
    released_.notify_all();
}

void FakeFetcher::releaseAll() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_.clear();
    }
    released_.notify_all();
}

FetchResult FakeFetcher::fetch(const FetchRequest& request) {
    std::unique_lock<std::mutex> lock(mutex_);
    requests_.push_back(request.url);
    auto it = answers_.find(request.url);
    // An address with no answer reports a size of 1000, so progress callbacks still get a total.
    const int64_t size = it == answers_.end() ? 1000 : int64_t(it->second.size());
    if (request.progress) {
        // The mutex is released around the callback so the callback can call back into this
        // fetcher without deadlock.
        lock.unlock();
        request.progress(size / 2, size);
        lock.lock();
    }
    // Recording the address in waiting_ lets isWaiting show that the request reached the hold.
    // wait releases the mutex while blocked and returns only once the address is no longer held.
    if (held_.count(request.url)) {
        waiting_.insert(request.url);
        released_.wait(lock, [&] { return held_.count(request.url) == 0; });
        waiting_.erase(request.url);
    }
    // Looked up again because answers may have changed while the lock was released.
    it = answers_.find(request.url);
    FetchResult result;
    if (it == answers_.end()) {
        // With no answer, ok and status keep their defaults and only the error text is set.
        result.error = "no answer";
        return result;
    }
    result.ok = true;
    result.status = 200;
    result.body = it->second;
    if (request.progress) {
        // The lock stays released; unique_lock does not unlock twice when it is destroyed.
        lock.unlock();
        request.progress(size, size);
    }
    return result;
}

int FakeFetcher::count(const std::string& url) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    // Counts repeat requests for the same address, not just whether it was requested.
    for (const auto& r : requests_) n += r == url ? 1 : 0;
    return n;
}

int FakeFetcher::total() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return int(requests_.size());
}

std::vector<std::string> FakeFetcher::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

bool FakeFetcher::isWaiting(const std::string& url) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_.count(url) != 0;
}

TempHome::TempHome() {
    const std::string home = dir_.path().toStdString();
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::unsetenv("HALVANE_PIXABAY_HOST");
    ::unsetenv("HALVANE_PIXABAY_KEY");
    Paths::setDocumentsFolder("");
    // Reloaded after the environment points at the new home, so settings are read from and written
    // to it.
    Settings::reloadInstanceForTesting();
    Settings::getInstance().setInsetHeight(0.0);
    // Zero inset and light mode are the conditions the layout numbers in the tests assume.
    Util::setDarkMode(false);
}

// Only the documents folder is reset here; the environment variables stay pointed at the removed
// folder until the next TempHome.
TempHome::~TempHome() { Paths::setDocumentsFolder(""); }

void installProgramServices() { QtDispatchBackend::install(); }

QString grabPath(const QString& name) {
    // The folder sits beside the test executable and is created when missing.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/contentviews-grabs");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

} // namespace halvane::contenttest
