#pragma once

#include "platform/views/AnimationClock.h"

namespace halvane {

// A clock that moves only when told: tests step animations to exact times.
// Installs itself while it lives.
class ManualAnimationClock final : public AnimationClock {
public:
    ManualAnimationClock();
    ~ManualAnimationClock() override;

    double now() const override { return m_time; }

    // Moves time forward and runs one frame at the new time.
    void advance(double seconds);
    // Moves time forward in frames of the given length.
    void advanceFrames(int frames, double frameSeconds = 1.0 / 60.0);
    // Runs a frame without moving time.
    void runFrame() { AnimationClock::runFrame(); }

private:
    double m_time = 1000.0;
};

} // namespace halvane
