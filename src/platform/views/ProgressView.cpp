/*
 * Draws a progress bar whose fill follows a presented fraction kept apart from the stored
 * progress. setProgress stores the clamped target at once and sends the visible change through
 * changeProperty, inside a 0.25-second ease-out animation when asked. applyPresentation receives
 * each presented value, records it and repaints.
 */
#include "platform/views/ProgressView.h"

#include <QPainter>

#include <algorithm>

namespace halvane {

// A frame with zero width and height gets a default 100 by 2 bar.
ProgressView::ProgressView(const QRectF& frame)
    : View(frame.isNull() ? QRectF(0, 0, 100, 2) : frame)
{
    setUserInteractionEnabled(false);
}

void ProgressView::setProgress(double progress, bool animated)
{
    progress = std::clamp(progress, 0.0, 1.0);
    m_progress = progress;
    const auto change = [&] {
        // The change starts from the presented value rather than the old m_progress, so a new
        // change made mid-animation carries on from what is on screen.
        changeProperty(ProgressProperty, AnimatableValue::of(m_presented), AnimatableValue::of(progress));
    };
    if (animated)
        View::animate(0.25, 0.0, QEasingCurve(QEasingCurve::OutCubic), change);
    else
        change();
}

void ProgressView::applyPresentation(int property, const AnimatableValue& value)
{
    if (property == ProgressProperty) {
        m_presented = value.scalar();
        update();
        return;
    }
    View::applyPresentation(property, value);
}

void ProgressView::setProgressTintColor(const QColor& color)
{
    m_tint = color;
    update();
}

void ProgressView::setTrackTintColor(const QColor& color)
{
    m_track = color;
    update();
}

void ProgressView::draw(QPainter& painter, const QRectF& rect)
{
    painter.fillRect(rect, m_track);
    // The fill width is the bar width times the presented fraction: 0.4 on a 100-point bar fills
    // 40 points.
    painter.fillRect(QRectF(rect.topLeft(), QSizeF(rect.width() * m_presented, rect.height())), m_tint);
}

} // namespace halvane
