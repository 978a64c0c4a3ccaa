/*
 * Paints a scroll position bar as a rounded translucent black rectangle stacked above the scroll
 * view's other children, invisible until flash shows it and its tween fades it out again.
 */
#include "platform/views/ScrollIndicator.h"

#include <QPainter>

namespace halvane {

ScrollIndicator::ScrollIndicator(QGraphicsItem* parent)
    : QGraphicsItem(parent)
{
    setZValue(1e9); // above every subview
    setOpacity(0.0);
    setAcceptedMouseButtons(Qt::NoButton);
}

void ScrollIndicator::setBar(const QRectF& rect)
{
    if (rect == m_rect)
        return;
    // prepareGeometryChange has to come before the change because boundingRect returns m_rect.
    prepareGeometryChange();
    m_rect = rect;
}

void ScrollIndicator::flash()
{
    setOpacity(1.0);
    m_fade.start(1.0, 0.0, 0.25, QEasingCurve(QEasingCurve::Linear),
        [this](double v) { setOpacity(v); }, {}, 0.5);
}

void ScrollIndicator::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // A radius of half the shorter side gives fully rounded ends.
    const double r = std::min(m_rect.width(), m_rect.height()) / 2.0;
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 90));
    painter->drawRoundedRect(m_rect, r, r);
}

} // namespace halvane
