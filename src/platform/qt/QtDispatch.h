#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <type_traits>

#include "platform/Dispatch.h"

namespace halvane {

// Dispatch on Qt: the main queue is the event loop of the QCoreApplication's
// thread, delayed work is a single-shot timer on the main thread, and work
// runs on the process's own worker queues. Create it after the
// QCoreApplication and install it with Dispatch::setBackend.
class QtDispatchBackend : public DispatchBackend {
public:
    QtDispatchBackend();
    ~QtDispatchBackend() override;

    void postMain(Task task) override;
    void postAfter(double seconds, Task task) override;
    bool isMainThread() const override;

    // Installs a new backend for the running application; returns it.
    static std::shared_ptr<QtDispatchBackend> install();
};

// A Qt object receives while it exists. A plain pointer is watched from the
// moment of the call, so it may be given only on the main thread; a worker
// hands on the QPointer taken when its work started.
template <class T>
struct ReceiverWatch<T*, std::enable_if_t<std::is_base_of_v<QObject, T>>> {
    static QPointer<T> watch(T* receiver) {
        Q_ASSERT(Dispatch::isMainThread());
        return QPointer<T>(receiver);
    }
    static bool alive(const QPointer<T>& watched) { return !watched.isNull(); }
};

template <class T>
struct ReceiverWatch<QPointer<T>> {
    static QPointer<T> watch(const QPointer<T>& receiver) { return receiver; }
    static bool alive(const QPointer<T>& watched) { return !watched.isNull(); }
};

} // namespace halvane
