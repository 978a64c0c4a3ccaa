#include "platform/qt/QtDispatch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <cmath>

#include "platform/Log.h"
#include "platform/qt/StallWatch.h"

namespace halvane {

namespace {

// Work queued before the application exists, or after it is gone, has no
// loop to run on.
QCoreApplication* application() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) Log::message("Dispatch: no QCoreApplication, work dropped");
    return app;
}

} // namespace

QtDispatchBackend::QtDispatchBackend() = default;

QtDispatchBackend::~QtDispatchBackend() = default;

void QtDispatchBackend::postMain(Task task) {
    QCoreApplication* app = application();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [task = std::move(task)] {
            StallWatch::Span span(task.target_type().name());
            task();
        },
        Qt::QueuedConnection);
}

void QtDispatchBackend::postAfter(double seconds, Task task) {
    QCoreApplication* app = application();
    if (!app) return;
    const int ms = int(std::lround(std::max(0.0, seconds) * 1000.0));
    if (isMainThread()) {
        QTimer::singleShot(ms, app, std::move(task));
        return;
    }
    // The timer must be made on the thread whose loop runs it.
    QMetaObject::invokeMethod(
        app, [ms, task = std::move(task)]() mutable { QTimer::singleShot(ms, QCoreApplication::instance(), std::move(task)); },
        Qt::QueuedConnection);
}

bool QtDispatchBackend::isMainThread() const {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

std::shared_ptr<QtDispatchBackend> QtDispatchBackend::install() {
    auto backend = std::make_shared<QtDispatchBackend>();
    Dispatch::setBackend(backend);
    return backend;
}

} // namespace halvane
