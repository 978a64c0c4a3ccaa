#include "platform/views/FrameTimerClock.h"

namespace halvane {

FrameTimerClock& FrameTimerClock::shared()
{
    // Lives as long as the process; the timer needs the application's thread.
    static FrameTimerClock* clock = new FrameTimerClock;
    return *clock;
}

FrameTimerClock::FrameTimerClock()
{
    m_elapsed.start();
    m_timer.setInterval(16);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { frame(); });
}

double FrameTimerClock::now() const
{
    return static_cast<double>(m_elapsed.nsecsElapsed()) * 1e-9;
}

void FrameTimerClock::wake()
{
    if (!m_timer.isActive())
        m_timer.start();
}

void FrameTimerClock::frame()
{
    runFrame();
    if (isIdle())
        m_timer.stop();
}

} // namespace halvane
