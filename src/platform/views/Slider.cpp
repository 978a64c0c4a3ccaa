/*
 * Keeps a model value, clamped to the range, apart from a presented value that draw() uses, so
 * setValue can move the thumb by animation through changeProperty and applyPresentation.
 * thumbCenterX and valueForX convert between values and x positions over the thumb's travel, which
 * is the view width minus the thumb diameter. touchesBegan starts tracking, and touchesMoved and
 * touchesEnded pass finger positions to moveTo. endTracking then reports the end of the drag,
 * either on lift or on cancel.
 */
#include "platform/views/Slider.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace halvane {

Slider::Slider(const QRectF& frame)
    : View(frame)
{
}

void Slider::setMinimumValue(double value)
{
    m_min = value;
    // Raising the minimum past the maximum drags the maximum along, so the range never inverts and
    // std::clamp in setValue keeps its precondition; setValue then pulls the current value back
    // into the new range.
    m_max = std::max(m_max, m_min);
    setValue(m_value);
}

void Slider::setMaximumValue(double value)
{
    m_max = value;
    // Lowering the maximum below the minimum pulls the minimum down with it, for the same reason
    // as in setMinimumValue.
    m_min = std::min(m_min, m_max);
    setValue(m_value);
}

void Slider::setValue(double value, bool animated)
{
    // m_value changes at once; only m_presentedValue, which is what gets drawn, follows through
    // the property change, animated or not.
    value = std::clamp(value, m_min, m_max);
    m_value = value;
    if (animated)
        View::animate(0.25, 0.0, QEasingCurve(QEasingCurve::OutCubic),
            [&] { changeProperty(ValueProperty, AnimatableValue::of(m_presentedValue), AnimatableValue::of(value)); });
    else
        changeProperty(ValueProperty, AnimatableValue::of(m_presentedValue), AnimatableValue::of(value));
}

void Slider::applyPresentation(int property, const AnimatableValue& value)
{
    if (property == ValueProperty) {
        m_presentedValue = value.scalar();
        update();
        return;
    }
    View::applyPresentation(property, value);
}

void Slider::setMinimumTrackTintColor(const QColor& color)
{
    m_minTrack = color;
    update();
}

void Slider::setMaximumTrackTintColor(const QColor& color)
{
    m_maxTrack = color;
    update();
}

void Slider::setThumbTintColor(const QColor& color)
{
    m_thumb = color;
    update();
}

double Slider::thumbCenterX(double value) const
{
    const double r = thumbDiameter / 2.0;
    const double travel = std::max(0.0, width() - thumbDiameter);
    // With the range 0..10 and a width of 128, the travel is 100, and a value of 2.5 gives f =
    // 0.25 and a centre at left + 14 + 25 = left + 39; an empty range (min equal to max) puts the
    // thumb at the left end.
    const double f = m_max > m_min ? (std::clamp(value, m_min, m_max) - m_min) / (m_max - m_min) : 0.0;
    return bounds().left() + r + f * travel;
}

double Slider::valueForX(double x) const
{
    // The inverse of thumbCenterX: with the same numbers, x = left + 39 gives f = (39 - 14) / 100
    // = 0.25, which is 2.5. A view no wider than the thumb maps every x to the minimum.
    const double travel = width() - thumbDiameter;
    if (travel <= 0.0)
        return m_min;
    const double f = std::clamp((x - bounds().left() - thumbDiameter / 2.0) / travel, 0.0, 1.0);
    return m_min + f * (m_max - m_min);
}

void Slider::moveTo(double x)
{
    // Subtracting the grab offset keeps the thumb where the finger took hold of it, so a press 5
    // points right of the centre does not make the thumb jump 5 points. An unchanged value returns
    // early and fires no callback.
    const double v = valueForX(x - m_grabOffset);
    if (v == m_value)
        return;
    setValue(v);
    // Remembered so that a non-continuous slider can report once, at the end of the drag, and only
    // if the value moved.
    m_changedWhileTracking = true;
    if (m_continuous && onValueChanged)
        onValueChanged();
}

void Slider::touchesBegan(const Touch& touch)
{
    const QPointF p = touch.location(this);
    m_tracking = true;
    m_changedWhileTracking = false;
    const double thumbX = thumbCenterX(m_value);
    // On the thumb (with a little room around it) it keeps its grip point.
    if (std::abs(p.x() - thumbX) <= thumbDiameter / 2.0 + 6.0) {
        m_grabOffset = p.x() - thumbX;
        return;
    }
    // A press off the thumb puts the thumb's centre under the finger, and the rest of the drag
    // runs with no offset.
    m_grabOffset = 0.0;
    moveTo(p.x());
}

void Slider::touchesMoved(const Touch& touch)
{
    if (m_tracking)
        moveTo(touch.location(this).x());
}

void Slider::endTracking()
{
    if (!m_tracking)
        return;
    m_tracking = false;
    // In non-continuous mode, this is the one onValueChanged call for the whole drag. onTouchEnded
    // runs after it, both for a lift and for a cancel.
    if (!m_continuous && m_changedWhileTracking && onValueChanged)
        onValueChanged();
    if (onTouchEnded)
        onTouchEnded();
}

void Slider::touchesEnded(const Touch& touch)
{
    // The lift point counts as a last move before tracking ends.
    if (m_tracking)
        moveTo(touch.location(this).x());
    endTracking();
}

void Slider::touchesCancelled(const Touch&)
{
    endTracking();
}

void Slider::setThumbImage(const QImage& image)
{
    m_thumbImage = image;
    update();
}

void Slider::draw(QPainter& painter, const QRectF& rect)
{
    const double cy = rect.center().y();
    // Uses the presented value so the thumb slides during an animation, shifting from bounds
    // coordinates into the coordinates of the painted rect.
    const double x = thumbCenterX(m_presentedValue) - bounds().left() + rect.left();
    const double trackH = 2.0;
    // Both track parts are inset 2 points from the ends and meet at the thumb's centre; their
    // widths stop at zero when the thumb sits near an end.
    const QRectF left(rect.left() + 2.0, cy - trackH / 2.0, std::max(0.0, x - rect.left() - 2.0), trackH);
    const QRectF right(x, cy - trackH / 2.0, std::max(0.0, rect.right() - 2.0 - x), trackH);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    // A fully transparent tint skips its track part entirely.
    if (m_minTrack.alpha()) {
        painter.setBrush(m_minTrack);
        painter.drawRoundedRect(left, 1.0, 1.0);
    }
    if (m_maxTrack.alpha()) {
        painter.setBrush(m_maxTrack);
        painter.drawRoundedRect(right, 1.0, 1.0);
    }
    if (!m_thumbImage.isNull()) {
        const QSizeF size = m_thumbImage.deviceIndependentSize();
        painter.drawImage(QRectF(QPointF(x - size.width() / 2, cy - size.height() / 2), size), m_thumbImage);
        // An image replaces the round thumb and its shadow.
        return;
    }
    const double r = thumbDiameter / 2.0;
    // A soft shadow under the thumb, then the thumb with a hairline edge.
    painter.setBrush(QColor(0, 0, 0, 28));
    painter.drawEllipse(QPointF(x, cy + 1.5), r + 0.5, r + 0.5);
    painter.setBrush(m_thumb);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.drawEllipse(QPointF(x, cy), r - 0.5, r - 0.5);
}

} // namespace halvane
