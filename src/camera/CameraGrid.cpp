#include "camera/CameraGrid.h"

#include <memory>

namespace halvane {

CameraGrid::CameraGrid(const QRectF& frame) : View(frame) {
    setUserInteractionEnabled(false);
    for (const auto& [from, to] : thirds(frame.size())) addLineFrom(from, to);
}

std::vector<std::pair<QPointF, QPointF>> CameraGrid::thirds(QSizeF size) {
    const int w = int(size.width());
    const int h = int(size.height());
    return {{QPointF(0, h / 3), QPointF(w, h / 3)},
            {QPointF(0, 2 * h / 3), QPointF(w, 2 * h / 3)},
            {QPointF(w / 3, 0), QPointF(w / 3, h)},
            {QPointF(2 * w / 3, 0), QPointF(2 * w / 3, h)}};
}

QRectF CameraGrid::lineFrame(QPointF from, QPointF to) {
    if (from.x() == to.x()) return QRectF(from.x(), from.y(), to.x() - from.x() + 1, to.y() - from.y());
    return QRectF(from.x(), from.y(), to.x() - from.x(), 1);
}

void CameraGrid::resized(QSizeF) {
    const auto lines = thirds(size());
    const auto& views = subviews();
    for (size_t i = 0; i < lines.size() && i < views.size(); ++i)
        views[i]->setFrame(lineFrame(lines[i].first, lines[i].second));
}

void CameraGrid::addLineFrom(QPointF from, QPointF to) {
    const QRectF frame = lineFrame(from, to);
    auto line = std::make_unique<View>(frame);
    line->setBackgroundColor(Qt::black);
    line->setUserInteractionEnabled(false);
    addSubview(std::move(line));
}

} // namespace halvane
