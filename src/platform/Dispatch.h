#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace halvane {

using Task = std::function<void()>;

// Where queued work runs. The desktop program binds these to the Qt event loop
// and a thread pool; headless programs and tests use a RunLoop.
class DispatchBackend {
public:
    virtual ~DispatchBackend() = default;
    virtual void postMain(Task task) = 0;
    virtual void postBackground(Task task) = 0;
    virtual void postAfter(double seconds, Task task) = 0;
    virtual bool isMainThread() const = 0;
};

// The main queue, the global high-priority queue and delayed work.
class Dispatch {
public:
    static void main(Task task);
    static void background(Task task);
    static void after(double seconds, Task task);
    static bool isMainThread();

    // Installs the backend; without one a process-wide RunLoop is used.
    static void setBackend(std::shared_ptr<DispatchBackend> backend);
    static std::shared_ptr<DispatchBackend> backend();
};

// A plain run loop for headless use: the main queue runs on the thread that
// drives it; background work runs on a small pool of threads.
class RunLoop : public DispatchBackend {
public:
    explicit RunLoop(unsigned backgroundThreads = 0);
    ~RunLoop() override;

    void postMain(Task task) override;
    void postBackground(Task task) override;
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
    // The background queue, shared with the worker threads so the loop may
    // be destroyed from one of them (its last reference dropped by a task).
    struct WorkQueue {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<Task> tasks;
        bool stopping = false;
    };
    static void workerLoop(const std::shared_ptr<WorkQueue>& work);

    mutable std::mutex mutex_;
    std::condition_variable mainReady_;
    std::deque<Task> mainQueue_;
    std::vector<Timed> timed_;
    uint64_t timedOrder_ = 0;
    std::thread::id mainThread_;

    std::shared_ptr<WorkQueue> work_ = std::make_shared<WorkQueue>();
    std::vector<std::thread> workers_;
};

} // namespace halvane
