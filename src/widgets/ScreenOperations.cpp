#include "widgets/ScreenOperations.h"

#include "platform/views/LayoutQueue.h"
#include "platform/views/View.h"
#include "widgets/WidgetImages.h"

#include <QGraphicsItem>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <cmath>

namespace halvane {

namespace {

// Paints an item and its children in stacking order, the way the scene
// would, with the painter already in the item's coordinates.
void paintTree(QPainter& painter, QGraphicsItem* item, bool applyOpacity)
{
    if (!item->isVisible())
        return;
    painter.save();
    if (applyOpacity)
        painter.setOpacity(painter.opacity() * item->opacity());
    if (painter.opacity() > 0.0) {
        QStyleOptionGraphicsItem option;
        option.exposedRect = item->boundingRect();
        if (item->flags() & QGraphicsItem::ItemClipsToShape)
            painter.setClipPath(item->shape(), Qt::IntersectClip);
        item->paint(&painter, &option, nullptr);
        if (item->flags() & QGraphicsItem::ItemClipsChildrenToShape)
            painter.setClipPath(item->shape(), Qt::IntersectClip);
        // Children of a clipping item are clipped by it, not by their own shape.
        for (QGraphicsItem* child : item->childItems()) {
            painter.save();
            painter.setWorldTransform(child->itemTransform(item) * painter.worldTransform());
            paintTree(painter, child, true);
            painter.restore();
        }
    }
    painter.restore();
}

} // namespace

void ScreenOperations::fadeView(View* view, double to)
{
    if (!view)
        return;
    View::animate(fadeSeconds, [&] { view->setAlpha(to); });
}

BitmapRef ScreenOperations::getScreenshotOfView(View* view, double scale)
{
    if (!view || !(scale > 0.0) || !std::isfinite(scale))
        return nullptr;
    LayoutQueue::flush();
    const QRectF bounds = view->presentedBounds();
    // Partial pixels round up, so nothing at the edges is lost.
    const int w = int(std::ceil(bounds.width() * scale - 1e-6));
    const int h = int(std::ceil(bounds.height() * scale - 1e-6));
    if (w <= 0 || h <= 0 || int64_t(w) * h > Bitmap::kMaxPixels)
        return nullptr;
    QImage canvas(w, h, QImage::Format_RGBA8888_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        painter.scale(scale, scale);
        // A view draws in its bounds' coordinates.
        painter.translate(-bounds.topLeft());
        painter.setClipRect(bounds, Qt::IntersectClip);
        paintTree(painter, view, false);
    }
    return WidgetImages::toBitmap(canvas);
}

} // namespace halvane
