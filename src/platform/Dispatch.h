#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/CancelToken.h"
#include "platform/WorkerPool.h"

namespace halvane {

// Where queued work runs. The desktop program binds the main queue to the Qt
// event loop; headless programs and tests use a RunLoop. Work goes to the
// process's own worker threads unless a backend says otherwise.
class DispatchBackend {
public:
    virtual ~DispatchBackend() = default;
    virtual void postMain(Task task) = 0;
    virtual void postWork(WorkQueue queue, WorkPriority priority, Task task);
    virtual void postAfter(double seconds, Task task) = 0;
    virtual bool isMainThread() const = 0;
};

// How a receiver of a delivery tells that it is still there: `watch` takes
// what to keep (never a strong reference), `alive` asks on the main thread.
// Qt objects get theirs in platform/qt/QtDispatch.h.
template <class Receiver, class = void>
struct ReceiverWatch;

template <class T>
struct ReceiverWatch<std::weak_ptr<T>> {
    static std::weak_ptr<T> watch(const std::weak_ptr<T>& receiver) { return receiver; }
    static bool alive(const std::weak_ptr<T>& watched) { return !watched.expired(); }
};

// A token receives until it is cancelled.
template <>
struct ReceiverWatch<CancelToken> {
    static CancelToken watch(const CancelToken& token) { return token; }
    static bool alive(const CancelToken& token) { return !token.isCancelled(); }
};

// The main queue, the worker queues and delayed work.
class Dispatch {
public:
    static void main(Task task);
    // Runs `task` on the main queue unless the receiver is gone (or cancelled)
    // by then: the one way results come back to the screens.
    template <class Receiver>
    static void main(const Receiver& receiver, Task task) {
        using Watch = ReceiverWatch<std::decay_t<Receiver>>;
        main([watched = Watch::watch(receiver), task = std::move(task)] {
            if (Watch::alive(watched)) task();
        });
    }
    static void async(WorkQueue queue, Task task, WorkPriority priority = WorkPriority::Visible);
    static void after(double seconds, Task task);
    static bool isMainThread();

    // Installs the backend; without one a process-wide RunLoop is used.
    static void setBackend(std::shared_ptr<DispatchBackend> backend);
    static std::shared_ptr<DispatchBackend> backend();
};

// A plain run loop for headless use: the main queue runs on the thread that
// drives it; work runs on worker queues of the loop's own.
class RunLoop : public DispatchBackend {
public:
    // Threads per worker queue; 0 sizes them for the machine.
    explicit RunLoop(unsigned workerThreads = 0);
    ~RunLoop() override;

    void postMain(Task task) override;
    void postWork(WorkQueue queue, WorkPriority priority, Task task) override;
    void postAfter(double seconds, Task task) override;
    bool isMainThread() const override;

    // Runs due main-queue work until `done` holds or the timeout passes; true when done.
    bool runUntil(const std::function<bool()>& done, double timeoutSeconds);
    // Runs main-queue work for the given time.
    void runFor(double seconds);
    // Runs whatever main-queue work is due now, without waiting.
    void processPending();
    // Takes over the calling thread as the main thread.
    void adoptCurrentThread();

private:
    using Clock = std::chrono::steady_clock;
    struct Timed {
        Clock::time_point when;
        uint64_t order;
        Task task;
    };
    bool runOne(Clock::time_point deadline);

    mutable std::mutex mutex_;
    std::condition_variable mainReady_;
    std::deque<Task> mainQueue_;
    std::vector<Timed> timed_;
    uint64_t timedOrder_ = 0;
    std::thread::id mainThread_;

    // Last, so its threads stop before the main queue goes.
    WorkerQueues workers_;
};

} // namespace halvane
