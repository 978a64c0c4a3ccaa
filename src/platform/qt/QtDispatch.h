#pragma once

#include <memory>

#include "platform/Dispatch.h"

class QThreadPool;

namespace halvane {

// Dispatch on Qt: the main queue is the event loop of the QCoreApplication's
// thread, background work runs on a QThreadPool (the global one unless given),
// delayed work is a single-shot timer on the main thread. Create it after the
// QCoreApplication and install it with Dispatch::setBackend.
class QtDispatchBackend : public DispatchBackend {
public:
    explicit QtDispatchBackend(QThreadPool* pool = nullptr);
    ~QtDispatchBackend() override;

    void postMain(Task task) override;
    void postBackground(Task task) override;
    void postAfter(double seconds, Task task) override;
    bool isMainThread() const override;

    // Installs a new backend for the running application; returns it.
    static std::shared_ptr<QtDispatchBackend> install();

private:
    QThreadPool* pool_;
};

} // namespace halvane
