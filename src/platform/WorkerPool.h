#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace halvane {

using Task = std::function<void()>;

// The kinds of work that get threads of their own, so one kind never waits
// behind another: rendering and development; decoding and library work
// (thumbnails, picture requests, listings, texture sizing); camera frames.
enum class WorkQueue { Render, Library, Camera };

// Within a queue: what is on screen now, then thumbnails (newest request
// first: the cells on screen asked last), then prefetching (newest first).
enum class WorkPriority { Visible, Thumbnail, Prefetch };

// A few threads of our own with a prioritised queue. Never Qt's global pool:
// Qt's painting hands work to that pool and waits for it.
class WorkerPool {
public:
    // `niceness` above 0 lets the system run other work first (library work
    // gives way to the visible render).
    WorkerPool(std::string name, unsigned threads, int niceness = 0);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(WorkPriority priority, Task task);
    // Drops what waits, lets what runs finish and ends the threads; later
    // posts are ignored. The destructor does the same.
    void stop();
    unsigned threadCount() const { return unsigned(threads_.size()); }
    // Tasks waiting, not counting those running.
    size_t waiting() const;
    // Nothing waiting and nothing running.
    bool isIdle() const;

private:
    struct Shared {
        mutable std::mutex mutex;
        std::condition_variable ready;
        std::deque<Task> lanes[3];
        int running = 0;
        bool stopping = false;
    };
    static void loop(const std::shared_ptr<Shared>& shared, const std::string& name, int niceness);

    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::vector<std::thread> threads_;
};

// One pool per WorkQueue.
class WorkerQueues {
public:
    // Threads per queue; 0 sizes them for the machine.
    explicit WorkerQueues(unsigned renderThreads = 0);
    void post(WorkQueue queue, WorkPriority priority, Task task);
    WorkerPool& pool(WorkQueue queue);
    // Every queue stopped, as a program does before its objects go.
    void stop();

    // The process's queues, made on first use and kept to the end.
    static WorkerQueues& process();

private:
    std::unique_ptr<WorkerPool> render_, library_, camera_;
};

} // namespace halvane
