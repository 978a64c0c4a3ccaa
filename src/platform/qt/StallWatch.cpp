#include "platform/qt/StallWatch.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "platform/Log.h"

namespace halvane {

namespace {

std::string readable(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

bool onMainThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

StallWatch& StallWatch::instance() {
    static StallWatch* watch = nullptr;
    if (!watch) watch = new StallWatch();
    return *watch;
}

StallWatch::StallWatch() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    setParent(nullptr);
    app->installEventFilter(this);
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app->thread())) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { checkpoint({}); });
        connect(dispatcher, &QAbstractEventDispatcher::awake, this,
                [this] { checkpoint({"the event loop", 0, nullptr}); });
    }
}

double StallWatch::longestMs() const { return longestMs_; }

std::string StallWatch::longestWhat() const { return longestWhat_; }

void StallWatch::reset() {
    longestMs_ = 0.0;
    longestWhat_.clear();
    last_ = Clock::now();
}

std::string StallWatch::Doing::describe() const {
    if (task) return "task " + readable(task);
    if (className) return std::string(className) + " event " + std::to_string(eventType);
    return "nothing";
}

void StallWatch::checkpoint(Doing doing) {
    const Clock::time_point now = Clock::now();
    if (!current_.asleep()) {
        const double ms = std::chrono::duration<double, std::milli>(now - last_).count();
        if (ms > longestMs_) {
            longestMs_ = ms;
            longestWhat_ = current_.describe();
        }
#ifndef NDEBUG
        if (ms > thresholdMs_) Log::format("The window stood still for %.0f ms: %s", ms, current_.describe().c_str());
#endif
    }
    last_ = now;
    current_ = doing;
}

bool StallWatch::eventFilter(QObject* watched, QEvent* event) {
    // Queued calls are the main queue's tasks, which mark themselves; events
    // a running task sends are its own work.
    if (event->type() != QEvent::MetaCall && !current_.task)
        checkpoint({watched->metaObject()->className(), int(event->type()), nullptr});
    return false;
}

StallWatch::Span::Span(const char* what) : onMain_(onMainThread()) {
    if (!onMain_) return;
    StallWatch& watch = instance();
    watch.taskStack_.push_back(watch.current_);
    watch.checkpoint({nullptr, 0, what});
}

StallWatch::Span::~Span() {
    if (!onMain_) return;
    // What ran before the task goes on being charged.
    StallWatch& watch = instance();
    Doing before = watch.taskStack_.back();
    watch.taskStack_.pop_back();
    watch.checkpoint(before.asleep() ? Doing{"the event loop", 0, nullptr} : before);
}

} // namespace halvane
