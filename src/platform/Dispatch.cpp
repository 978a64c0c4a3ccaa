#include "platform/Dispatch.h"

#include <algorithm>

namespace halvane {

namespace {
std::mutex& backendMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<DispatchBackend>& backendSlot() {
    static std::shared_ptr<DispatchBackend> backend;
    return backend;
}
} // namespace

std::shared_ptr<DispatchBackend> Dispatch::backend() {
    std::lock_guard<std::mutex> lock(backendMutex());
    if (!backendSlot()) backendSlot() = std::make_shared<RunLoop>();
    return backendSlot();
}

void Dispatch::setBackend(std::shared_ptr<DispatchBackend> backend) {
    std::lock_guard<std::mutex> lock(backendMutex());
    backendSlot() = std::move(backend);
}

void Dispatch::main(Task task) { backend()->postMain(std::move(task)); }
void Dispatch::async(WorkQueue queue, Task task, WorkPriority priority) {
    backend()->postWork(queue, priority, std::move(task));
}
void Dispatch::after(double seconds, Task task) { backend()->postAfter(seconds, std::move(task)); }
bool Dispatch::isMainThread() { return backend()->isMainThread(); }

void DispatchBackend::postWork(WorkQueue queue, WorkPriority priority, Task task) {
    WorkerQueues::process().post(queue, priority, std::move(task));
}

RunLoop::RunLoop(unsigned workerThreads) : mainThread_(std::this_thread::get_id()), workers_(workerThreads) {}

RunLoop::~RunLoop() = default;

void RunLoop::postMain(Task task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        mainQueue_.push_back(std::move(task));
    }
    mainReady_.notify_all();
}

void RunLoop::postAfter(double seconds, Task task) {
    auto when = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(std::max(0.0, seconds)));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        timed_.push_back({when, timedOrder_++, std::move(task)});
    }
    mainReady_.notify_all();
}

void RunLoop::postWork(WorkQueue queue, WorkPriority priority, Task task) {
    workers_.post(queue, priority, std::move(task));
}

bool RunLoop::isMainThread() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::this_thread::get_id() == mainThread_;
}

void RunLoop::adoptCurrentThread() {
    std::lock_guard<std::mutex> lock(mutex_);
    mainThread_ = std::this_thread::get_id();
}

// Runs one due task, waiting for one until the deadline; false when none ran.
bool RunLoop::runOne(Clock::time_point deadline) {
    Task task;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            auto now = Clock::now();
            // Timed work that is due goes first, in the order it was posted.
            auto due = timed_.end();
            for (auto it = timed_.begin(); it != timed_.end(); ++it) {
                if (it->when <= now && (due == timed_.end() || it->when < due->when ||
                                        (it->when == due->when && it->order < due->order)))
                    due = it;
            }
            if (due != timed_.end()) {
                task = std::move(due->task);
                timed_.erase(due);
                break;
            }
            if (!mainQueue_.empty()) {
                task = std::move(mainQueue_.front());
                mainQueue_.pop_front();
                break;
            }
            if (now >= deadline) return false;
            auto wake = deadline;
            for (const auto& t : timed_) wake = std::min(wake, t.when);
            mainReady_.wait_until(lock, wake);
        }
    }
    task();
    return true;
}

bool RunLoop::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(timeoutSeconds));
    while (!done()) {
        if (Clock::now() >= deadline) return done();
        // Wake at least every 10 ms so a condition set by another thread is seen.
        auto slice = std::min(deadline, Clock::now() + std::chrono::milliseconds(10));
        runOne(slice);
    }
    return true;
}

void RunLoop::runFor(double seconds) {
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(seconds));
    while (Clock::now() < deadline) runOne(deadline);
}

void RunLoop::processPending() {
    while (runOne(Clock::now())) {
    }
}

} // namespace halvane
