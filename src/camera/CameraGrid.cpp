#include "camera/CameraGrid.h"

#include <memory>

namespace halvane {

CameraGrid::CameraGrid(const QRectF& frame) : View(frame) {
    setUserInteractionEnabled(false);
    const int w = int(frame.width());
    const int h = int(frame.height());
    addLineFrom(QPointF(0, h / 3), QPointF(w, h / 3));
    addLineFrom(QPointF(0, 2 * h / 3), QPointF(w, 2 * h / 3));
    addLineFrom(QPointF(w / 3, 0), QPointF(w / 3, h));
    addLineFrom(QPointF(2 * w / 3, 0), QPointF(2 * w / 3, h));
}

void CameraGrid::addLineFrom(QPointF from, QPointF to) {
    QRectF frame;
    if (from.x() == to.x())
        frame = QRectF(from.x(), from.y(), to.x() - from.x() + 1, to.y() - from.y());
    else
        frame = QRectF(from.x(), from.y(), to.x() - from.x(), 1);
    auto line = std::make_unique<View>(frame);
    line->setBackgroundColor(Qt::black);
    line->setUserInteractionEnabled(false);
    addSubview(std::move(line));
}

} // namespace halvane
