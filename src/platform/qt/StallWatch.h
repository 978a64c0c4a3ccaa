#pragma once

#include <QObject>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

class QEvent;

namespace halvane {

// Times the main thread's work: every event it handles and every main-queue
// task. The window must never stand still for more than a frame, so in debug
// builds a stretch longer than the threshold (50 ms) is logged with what it
// was. Benchmarks read the longest stretch.
//
// The thread's time is cut at checkpoints (an event starts, a task starts or
// ends, the loop wakes or goes to sleep); the stretch between two is charged
// to what began it. Sleeping in the event loop is not charged.
class StallWatch : public QObject {
public:
    using Clock = std::chrono::steady_clock;

    // The application's watch, installed on the QCoreApplication on first use.
    static StallWatch& instance();

    void setThresholdMs(double ms) { thresholdMs_ = ms; }
    // The longest stretch since the last reset, and what it was.
    double longestMs() const;
    std::string longestWhat() const;
    void reset();

    // Marks a main-queue task's start and end.
    class Span {
    public:
        explicit Span(const char* what);
        ~Span();
        Span(const Span&) = delete;
        Span& operator=(const Span&) = delete;

    private:
        bool onMain_ = false;
    };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    StallWatch();
    // What the thread is doing: an event for an object of a class, a task, or
    // nothing (asleep). Kept as pointers so an event costs no allocation.
    struct Doing {
        const char* className = nullptr;
        int eventType = 0;
        const char* task = nullptr;
        bool asleep() const { return !className && !task; }
        std::string describe() const;
    };
    void checkpoint(Doing doing);

    double thresholdMs_ = 50.0;
    Clock::time_point last_ = Clock::now();
    Doing current_;
    std::vector<Doing> taskStack_;
    double longestMs_ = 0.0;
    std::string longestWhat_;
};

} // namespace halvane
