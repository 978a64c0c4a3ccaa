#pragma once

#include "platform/views/AnimationClock.h"

#include <QEasingCurve>
#include <QPointF>

#include <functional>

namespace halvane {

// A value or point moved frame by frame along an easing curve, for code that
// drives a position itself rather than through View::animate. The owner
// keeps the tween; destroying it stops it.
class Tween final : public AnimationClock::Ticker {
public:
    Tween() = default;
    ~Tween() override = default;

    void start(QPointF from, QPointF to, double duration, const QEasingCurve& easing,
        std::function<void(QPointF)> update, std::function<void()> finished = {}, double delay = 0.0);
    void start(double from, double to, double duration, const QEasingCurve& easing,
        std::function<void(double)> update, std::function<void()> finished = {}, double delay = 0.0);
    // Stops where it is; the finished callback does not run.
    void stop();

    bool isRunning() const { return isTicking(); }
    QPointF value() const { return m_value; }

    void tick(double now) override;

private:
    QPointF m_from;
    QPointF m_to;
    QPointF m_value;
    double m_begin = 0.0;
    double m_duration = 0.0;
    QEasingCurve m_easing;
    std::function<void(QPointF)> m_update;
    std::function<void()> m_finished;
};

} // namespace halvane
