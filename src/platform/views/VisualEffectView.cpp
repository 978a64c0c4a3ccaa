/*
 * Frosted glass. refresh() renders the scene area under the view into an image, with this view and
 * everything above it hidden, then blurs it into m_snapshot. draw() stretches that snapshot over
 * the view and lays the style's tint on top. Between refreshes the picture stays as it was when
 * last taken.
 */
#include "platform/views/VisualEffectView.h"

#include "platform/views/ImageBlur.h"

#include <QGraphicsScene>
#include <QPainter>

#include <cmath>
#include <vector>

namespace halvane {

VisualEffectView::VisualEffectView(Style style, const QRectF& frame)
    : View(frame)
    , m_style(style)
{
}

void VisualEffectView::setStyle(Style style)
{
    m_style = style;
    // Only the tint depends on the style, so a repaint is enough.
    update();
}

QColor VisualEffectView::tint() const
{
    switch (m_style) {
    case Style::Light:
        return QColor(255, 255, 255, 110);
    case Style::ExtraLight:
        return QColor(255, 255, 255, 190);
    case Style::Dark:
        return QColor(20, 20, 20, 130);
    }
    return {};
}

void VisualEffectView::refresh()
{
    QGraphicsScene* s = scene();
    if (!s)
        return;
    const QRectF area = mapRectToScene(bounds());
    if (area.isEmpty())
        return;
    // Everything drawn above this view (and the view itself) stays out.
    std::vector<QGraphicsItem*> hidden;
    // In descending order the topmost items come first, so every item listed before this view lies
    // above it. The loop stops on reaching this view.
    const QList<QGraphicsItem*> items = s->items(area, Qt::IntersectsItemBoundingRect, Qt::DescendingOrder);
    for (QGraphicsItem* item : items) {
        if (item == this)
            break;
        // Descendants are left alone because hiding this view below also hides them.
        if (isAncestorOf(item) || !item->isVisible())
            continue;
        item->setVisible(false);
        hidden.push_back(item);
    }
    const bool wasVisible = isVisible();
    setVisible(false);

    const double dpr = 1.0; // blurred anyway: one sample per point is plenty
    QImage below(std::max(1, int(std::ceil(area.width() * dpr))), std::max(1, int(std::ceil(area.height() * dpr))),
        QImage::Format_ARGB32_Premultiplied);
    below.fill(Qt::black);
    {
        QPainter p(&below);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        s->render(&p, QRectF(below.rect()), area);
    }
    setVisible(wasVisible);
    // Items are shown again in the reverse of the order they were hidden.
    for (auto it = hidden.rbegin(); it != hidden.rend(); ++it)
        (*it)->setVisible(true);

    // The blur radius uses the same one-pixel-per-point scale as the image.
    m_snapshot = ImageBlur::blurredSmall(below, m_radius * dpr, 4);
    update();
}

void VisualEffectView::draw(QPainter& painter, const QRectF& rect)
{
    if (!m_snapshot.isNull()) {
        const auto hints = painter.renderHints();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(rect, m_snapshot);
        painter.setRenderHints(hints);
    }
    // The tint is drawn even without a snapshot, so before the first refresh the view shows the
    // tint alone.
    painter.fillRect(rect, tint());
}

} // namespace halvane
