/*
 * Keeps m_on as the switch's state and m_knob as the drawn position from 0 to 1. setOn moves the
 * knob through changeProperty, either at once or animated, and applyPresentation stores the
 * presented knob position and repaints. A tap is a press followed by a release inside the view.
 * toggle flips the state with animation and then calls onValueChanged, which setOn alone never
 * does.
 */
#include "platform/views/Switch.h"

#include <QPainter>

namespace halvane {

Switch::Switch(QPointF origin)
    : View(QRectF(origin, defaultSize))
{
}

void Switch::setOn(bool on, bool animated)
{
    // The state changes at once; only the knob's drawn position follows over time.
    m_on = on;
    const auto change = [&] {
        changeProperty(KnobProperty, AnimatableValue::of(m_knob), AnimatableValue::of(on ? 1.0 : 0.0));
    };
    if (animated)
        View::animate(0.25, 0.0, QEasingCurve(QEasingCurve::OutCubic), change);
    else
        change();
}

void Switch::setOnTintColor(const QColor& color)
{
    m_onTint = color;
    update();
}

void Switch::applyPresentation(int property, const AnimatableValue& value)
{
    if (property == KnobProperty) {
        m_knob = value.scalar();
        update();
        return;
    }
    View::applyPresentation(property, value);
}

void Switch::touchesBegan(const Touch&)
{
    m_pressed = true;
}

void Switch::touchesEnded(const Touch& touch)
{
    // A release with no recorded press, such as one after a cancel, does nothing, and a release
    // outside the view drops the tap.
    if (!m_pressed)
        return;
    m_pressed = false;
    if (!pointInside(touch.location(this)))
        return;
    toggle();
}

void Switch::toggle()
{
    setOn(!m_on, true);
    if (onValueChanged)
        onValueChanged();
}

void Switch::touchesCancelled(const Touch&)
{
    m_pressed = false;
}

void Switch::draw(QPainter& painter, const QRectF& rect)
{
    const double r = rect.height() / 2.0;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    // The track blends from light grey to the tint as the knob travels.
    const QColor off(0xe5, 0xe5, 0xea);
    // Each channel is blended linearly by the knob position, so at 0.5 each channel lies halfway
    // between the grey and the tint; the tint's alpha is not used.
    const QColor track = QColor::fromRgbF(float(off.redF() + (m_onTint.redF() - off.redF()) * m_knob),
        float(off.greenF() + (m_onTint.greenF() - off.greenF()) * m_knob),
        float(off.blueF() + (m_onTint.blueF() - off.blueF()) * m_knob));
    painter.setBrush(track);
    painter.drawRoundedRect(rect, r, r);
    const double knobR = r - 2.0;
    // The knob centre travels from left + r to right - r; at 51 x 31 points, r is 15.5 and the
    // travel is 20 points.
    const double x = rect.left() + r + m_knob * (rect.width() - 2.0 * r);
    painter.setBrush(QColor(0, 0, 0, 30));
    painter.drawEllipse(QPointF(x, rect.center().y() + 1.5), knobR, knobR);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(x, rect.center().y()), knobR, knobR);
}

} // namespace halvane
