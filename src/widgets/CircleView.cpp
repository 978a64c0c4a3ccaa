/*
 * Paints a filled ellipse inset by a quarter of the view's size on every side. A one-point outline
 * is added only when the stroke colour has any alpha.
 */
#include "widgets/CircleView.h"

#include <QPainter>

namespace halvane {

CircleView::CircleView(const QRectF& frame)
    : View(frame)
{
}

void CircleView::setColor(const QColor& color)
{
    m_fill = color;
    update();
}

void CircleView::setStrokeColor(const QColor& color)
{
    m_stroke = color;
    update();
}

QRectF CircleView::dotRect() const
{
    const QRectF b = bounds();
    // The same quarter inset as draw. For example, 40x20 bounds give an ellipse at (10, 5) sized
    // 20x10, which is a circle only when the bounds are square.
    return QRectF(b.x() + b.width() / 4, b.y() + b.height() / 4, b.width() / 2, b.height() / 2);
}

void CircleView::draw(QPainter& painter, const QRectF& rect)
{
    // Taken from the rect handed to draw rather than from bounds, so it matches dotRect only when
    // the two are the same.
    const QRectF dot(rect.x() + rect.width() / 4, rect.y() + rect.height() / 4, rect.width() / 2, rect.height() / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(m_fill);
    // The default transparent stroke gives no pen at all, so nothing is drawn around the fill.
    if (m_stroke.alpha() > 0)
        painter.setPen(QPen(m_stroke, 1.0));
    else
        painter.setPen(Qt::NoPen);
    painter.drawEllipse(dot);
    painter.restore();
}

} // namespace halvane
