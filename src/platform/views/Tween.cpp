/*
 * Registers with the AnimationClock as a ticker: start records the endpoints and the begin time,
 * and the clock calls tick on each frame. tick applies the easing, reports the value through the
 * update callback, and on the final frame stops ticking, snaps to the end point and runs the
 * callbacks. The scalar overload runs on the point version, using only x.
 */
#include "platform/views/Tween.h"

#include <algorithm>

namespace halvane {

void Tween::start(QPointF from, QPointF to, double duration, const QEasingCurve& easing,
    std::function<void(QPointF)> update, std::function<void()> finished, double delay)
{
    // Restarting drops the previous run, and its finished callback is replaced without running.
    stopTicking();
    m_from = from;
    m_to = to;
    m_value = from;
    // A negative delay or duration counts as zero.
    m_begin = AnimationClock::current().now() + std::max(0.0, delay);
    m_duration = std::max(0.0, duration);
    m_easing = easing;
    m_update = std::move(update);
    m_finished = std::move(finished);
    startTicking();
}

void Tween::start(double from, double to, double duration, const QEasingCurve& easing,
    std::function<void(double)> update, std::function<void()> finished, double delay)
{
    start(QPointF(from, 0), QPointF(to, 0), duration, easing,
        [update = std::move(update)](QPointF p) {
            if (update)
                update(p.x());
        },
        std::move(finished), delay);
}

void Tween::stop()
{
    stopTicking();
    m_finished = nullptr;
}

void Tween::tick(double now)
{
    const double elapsed = now - m_begin;
    // During the delay nothing is reported, not even the start value.
    if (elapsed < 0.0)
        return;
    // A zero duration finishes on the first tick after the delay; with a duration of 0.5 and 0.25
    // elapsed, the progress is 0.5 before easing.
    const double p = m_duration > 0.0 ? std::min(1.0, elapsed / m_duration) : 1.0;
    const double e = m_easing.valueForProgress(p);
    m_value = m_from + (m_to - m_from) * e;
    if (p >= 1.0) {
        m_value = m_to;
        stopTicking();
        // The callbacks may destroy this tween: they run from the stack.
        auto update = std::move(m_update);
        auto finished = std::move(m_finished);
        if (update)
            update(m_to);
        if (finished)
            finished();
        return;
    }
    // An intermediate frame reports the eased value and keeps ticking.
    if (m_update)
        m_update(m_value);
}

} // namespace halvane
