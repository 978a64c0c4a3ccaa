/*
 * Paints the overlay colour over the whole view except a centred elliptical hole.
 * forceUpdateInValue sets the hole's diameter, and the hole is clipped to the view.
 */
#include "widgets/HollowCircleView.h"

#include "widgets/WidgetStyle.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace halvane {

HollowCircleView::HollowCircleView(const QRectF& frame)
    : View(frame)
    , m_outsideColor(WidgetStyle::almostBlack())
{
}

void HollowCircleView::setOutsideColor(const QColor& color)
{
    m_outsideColor = color;
    update();
}

void HollowCircleView::forceUpdateInValue(double diameter)
{
    // NaN, infinities and negative diameters become 0, and a diameter of 0 leaves no hole at all.
    if (!std::isfinite(diameter) || diameter < 0.0)
        diameter = 0.0;
    m_penSize = diameter;
    update();
}

QRectF HollowCircleView::holeRect() const
{
    return holeRectIn(bounds());
}

QRectF HollowCircleView::holeRectIn(const QRectF& b) const
{
    if (m_penSize <= 0.0)
        return {};
    QRectF square(0, 0, m_penSize, m_penSize);
    square.moveCenter(b.center());
    // For example, 100x60 bounds with a diameter of 80 give a square spanning 10..90 by -10..70.
    // Clipped to the bounds, this becomes 10..90 by 0..60, an 80x60 ellipse.
    return square.intersected(b);
}

void HollowCircleView::draw(QPainter& painter, const QRectF& rect)
{
    // The overlay is drawn around the hole rather than cleared inside it, so
    // whatever lies below shows through.
    QPainterPath path;
    path.addRect(rect);
    const QRectF hole = holeRectIn(rect);
    if (!hole.isEmpty())
        path.addEllipse(hole);
    // With odd-even filling, points inside both the rectangle and the ellipse are counted twice
    // and left unpainted, which cuts the hole.
    path.setFillRule(Qt::OddEvenFill);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, m_outsideColor);
    painter.restore();
}

} // namespace halvane
