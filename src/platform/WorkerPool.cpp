#include "platform/WorkerPool.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

namespace halvane {

namespace {

unsigned machineThreads() { return std::max(2u, std::thread::hardware_concurrency()); }

} // namespace

WorkerPool::WorkerPool(std::string name, unsigned threads, int niceness) {
    for (unsigned i = 0; i < std::max(1u, threads); ++i)
        threads_.emplace_back([shared = shared_, name, niceness] { loop(shared, name, niceness); });
}

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::stop() {
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->stopping = true;
        for (auto& lane : shared_->lanes) lane.clear();
    }
    shared_->ready.notify_all();
    for (auto& t : threads_) {
        // A worker cannot wait for itself; it ends on its own, holding the queue.
        if (!t.joinable()) continue;
        if (t.get_id() == std::this_thread::get_id()) t.detach();
        else t.join();
    }
}

void WorkerPool::post(WorkPriority priority, Task task) {
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (shared_->stopping) return;
        auto& lane = shared_->lanes[int(priority)];
        if (priority == WorkPriority::Visible) lane.push_back(std::move(task));
        else lane.push_front(std::move(task));
    }
    shared_->ready.notify_one();
}

size_t WorkerPool::waiting() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    size_t n = 0;
    for (const auto& lane : shared_->lanes) n += lane.size();
    return n;
}

bool WorkerPool::isIdle() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (shared_->running) return false;
    for (const auto& lane : shared_->lanes)
        if (!lane.empty()) return false;
    return true;
}

void WorkerPool::loop(const std::shared_ptr<Shared>& shared, const std::string& name, int niceness) {
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    if (niceness > 0) setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), niceness);
    for (;;) {
        Task task;
        {
            std::unique_lock<std::mutex> lock(shared->mutex);
            shared->ready.wait(lock, [&] {
                return shared->stopping || std::any_of(std::begin(shared->lanes), std::end(shared->lanes),
                                                       [](const std::deque<Task>& l) { return !l.empty(); });
            });
            if (shared->stopping) return;
            for (auto& lane : shared->lanes) {
                if (lane.empty()) continue;
                task = std::move(lane.front());
                lane.pop_front();
                break;
            }
            ++shared->running;
        }
        task();
        task = nullptr;  // what it holds goes before the pool counts it done
        std::lock_guard<std::mutex> lock(shared->mutex);
        --shared->running;
    }
}

WorkerQueues::WorkerQueues(unsigned renderThreads)
    : render_(std::make_unique<WorkerPool>("hv-render", renderThreads ? renderThreads : machineThreads())),
      library_(std::make_unique<WorkerPool>("hv-library", renderThreads ? renderThreads : machineThreads(), 4)),
      camera_(std::make_unique<WorkerPool>("hv-camera", 1)) {}

WorkerPool& WorkerQueues::pool(WorkQueue queue) {
    switch (queue) {
    case WorkQueue::Render: return *render_;
    case WorkQueue::Library: return *library_;
    case WorkQueue::Camera: return *camera_;
    }
    return *render_;
}

void WorkerQueues::post(WorkQueue queue, WorkPriority priority, Task task) {
    pool(queue).post(priority, std::move(task));
}

void WorkerQueues::stop() {
    for (auto* pool : {render_.get(), library_.get(), camera_.get()})
        if (pool) pool->stop();
}

WorkerQueues& WorkerQueues::process() {
    // Kept to the end: work may still post from its threads while the program exits.
    static WorkerQueues* queues = new WorkerQueues();
    return *queues;
}

} // namespace halvane
