#include "camera/CameraPreviewView.h"

#include <QPainter>

namespace halvane {

CameraPreviewView::CameraPreviewView(const QRectF& frame) : View(frame) {
    setClipsToBounds(true);
    setBackgroundColor(Qt::transparent);
}

void CameraPreviewView::showFrame(const BitmapRef& frame) {
    m_frame = frame;
    // Camera frames are opaque: saying so lets the window copy them instead of blending.
    m_image = frame ? QImage(frame->data(), frame->width(), frame->height(), qsizetype(frame->width()) * 4,
                             QImage::Format_RGBX8888)
                    : QImage();
    ++m_shown;
    update();
}

QRectF CameraPreviewView::frameRect() const {
    if (m_image.isNull()) return {};
    // A frame of another shape (a 16:9 webcam) is not cut: the still keeps all of it.
    const QRectF box = bounds();
    const QSizeF size = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatio);
    return {box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(), size.height()};
}

void CameraPreviewView::draw(QPainter& painter, const QRectF&) {
    if (m_image.isNull()) return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(frameRect(), m_image);
}

} // namespace halvane
