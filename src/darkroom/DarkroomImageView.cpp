#include "darkroom/DarkroomImageView.h"

#include <QPainter>

#include "platform/filters/CIContext.h"

namespace halvane {

DarkroomImageView::DarkroomImageView(const QRectF& frame) : ImageView(frame) {
    setContentMode(ContentMode::ScaleToFill);
}

QImage DarkroomImageView::imageFromBitmap(const BitmapRef& bitmap) {
    if (!bitmap) return {};
    // The QImage keeps the bitmap alive for as long as it (or a copy) lives.
    auto* keep = new BitmapRef(bitmap);
    return QImage(
        bitmap->data(), bitmap->width(), bitmap->height(), qsizetype(bitmap->rowBytes()),
        QImage::Format_RGBA8888_Premultiplied, [](void* p) { delete static_cast<BitmapRef*>(p); }, keep);
}

void DarkroomImageView::setImage(const CIImageRef& image) {
    BitmapRef bitmap;
    if (image) {
        bitmap = image->sourceBitmap();
        // Rendered in place (no background renderer): a display-sized picture.
        if (!bitmap) bitmap = CIContext::sharedContext()->createCGImage(image);
    }
    m_bitmap = bitmap;
    ++m_pictures;
    setImage(imageFromBitmap(bitmap));
    if (bitmap && m_shownHandler) {
        // A copy: the handler may replace itself.
        auto handler = m_shownHandler;
        handler();
    }
}

void DarkroomImageView::setBusy(bool busy) {
    if (busy == m_busy) return;
    m_busy = busy;
    m_progress = 0.0;
    setNeedsDisplay();
}

void DarkroomImageView::setProgress(double fraction) {
    m_progress = fraction;
    setNeedsDisplay();
}

void DarkroomImageView::draw(QPainter& painter, const QRectF& rect) {
    ImageView::draw(painter, rect);
    if (!m_busy || m_progress <= 0.0 || m_progress >= 1.0) return;
    const QRectF b = bounds();
    painter.fillRect(QRectF(b.left(), b.bottom() - 2, b.width() * m_progress, 2), QColor(255, 162, 0, 200));
}

} // namespace halvane
