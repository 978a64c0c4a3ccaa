#pragma once

#include "platform/views/AnimationClock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace halvane {

// The program's clock: a frame about every 16 ms while anything animates,
// silent otherwise.
class FrameTimerClock final : public AnimationClock {
public:
    static FrameTimerClock& shared();

    double now() const override;

private:
    FrameTimerClock();
    void wake() override;
    void frame();

    QElapsedTimer m_elapsed;
    QTimer m_timer;
};

} // namespace halvane
