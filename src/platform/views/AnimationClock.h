#pragma once

#include <functional>
#include <vector>

namespace halvane {

// The one time base of every view animation, tween and touch timestamp.
// The program runs on a frame timer; tests install a manual clock and step
// time exactly.
class AnimationClock {
public:
    // Something that wants a call every frame while it is registered.
    class Ticker {
    public:
        virtual ~Ticker();
        virtual void tick(double now) = 0;
        bool isTicking() const { return m_clock != nullptr; }

    protected:
        void startTicking(); // on the current clock
        void stopTicking();

    private:
        friend class AnimationClock;
        AnimationClock* m_clock = nullptr;
    };

    AnimationClock();
    virtual ~AnimationClock();
    AnimationClock(const AnimationClock&) = delete;
    AnimationClock& operator=(const AnimationClock&) = delete;

    // The installed clock, else the process-wide frame timer.
    static AnimationClock& current();
    // nullptr goes back to the frame timer.
    static void install(AnimationClock* clock);

    // Seconds on this clock.
    virtual double now() const = 0;

    // Runs fn on the first frame at or after now() + seconds; returns an id
    // for cancel().
    int after(double seconds, std::function<void()> fn);
    void cancel(int id);

    bool isIdle() const;

protected:
    // One frame: due calls first, then every ticker once.
    void runFrame();
    // Called when work arrives while idle (a timer clock starts its timer).
    virtual void wake() {}

private:
    void add(Ticker* ticker);
    void remove(Ticker* ticker);

    struct Call {
        int id;
        double time;
        std::function<void()> fn;
    };
    std::vector<Ticker*> m_tickers;
    std::vector<Call> m_calls;
    int m_nextId = 1;
    bool m_inFrame = false;
    bool m_removedDuringFrame = false;
};

} // namespace halvane
