/*
 * Stacks the rows top to bottom at the view's full width and returns that width and the summed
 * height as the content size.
 */
#include "platform/views/TableViewLayout.h"

namespace halvane {

QSizeF TableViewLayout::computeFrames(QSizeF viewSize, const ItemSize& sizeOf, std::vector<QRectF>& frames)
{
    double y = 0.0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const QSizeF s = sizeOf ? sizeOf(int(i)) : QSizeF();
        // A missing or non-positive height falls back to rowHeight: heights 0 and 60 with a
        // rowHeight of 44 give rows at y 0 and y 44, and a total height of 104.
        const double h = s.height() > 0 ? s.height() : rowHeight;
        frames[i] = QRectF(0, y, viewSize.width(), h);
        y += h;
    }
    return {viewSize.width(), y};
}

} // namespace halvane
