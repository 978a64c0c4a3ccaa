/*
 * Places items in lines, in the coordinates of the scroll direction, and returns the content size.
 * Each line takes items until the next one would overflow the width between the insets. A line
 * that is followed by more items stretches its gaps so that its last item meets the far inset.
 * Items shorter than their line are centred in it.
 */
#include "platform/views/CollectionViewFlowLayout.h"

#include <algorithm>

namespace halvane {

QSizeF CollectionViewFlowLayout::computeFrames(QSizeF viewSize, const ItemSize& sizeOf, std::vector<QRectF>& frames)
{
    // Worked in line coordinates: `across` runs along a line, `along` from
    // line to line; swapped back at the end for horizontal scrolling.
    const bool h = isHorizontal();
    // For example, vertical scrolling in a view 320 wide with no insets gives `available` = 320.
    const double startAcross = h ? sectionInset.top() : sectionInset.left();
    const double endAcross = (h ? viewSize.height() - sectionInset.bottom() : viewSize.width() - sectionInset.right());
    const double available = std::max(0.0, endAcross - startAcross);
    double along = h ? sectionInset.left() : sectionInset.top();
    const int count = int(frames.size());

    auto sizeAt = [&](int i) {
        QSizeF s = sizeOf ? sizeOf(i) : QSizeF();
        // An invalid or empty size from the callback falls back to `itemSize`.
        if (!s.isValid() || s.isEmpty())
            s = itemSize;
        return h ? QSizeF(s.height(), s.width()) : s; // (across, along)
    };

    int i = 0;
    while (i < count) {
        // Gather one line.
        int end = i;
        double used = 0.0;
        double thickness = 0.0;
        while (end < count) {
            const QSizeF s = sizeAt(end);
            const double need = used + (end > i ? minimumInteritemSpacing : 0.0) + s.width();
            // The first item of a line is always taken, even if it is wider than the space. The
            // 1e-6 absorbs rounding in the summed widths.
            if (end > i && need > available + 1e-6)
                break;
            used = need;
            thickness = std::max(thickness, s.height());
            ++end;
        }
        const int n = end - i;
        const bool full = end < count;
        double spacing = minimumInteritemSpacing;
        // For example, five items 50 wide use 290, so the spacing becomes 10 + 30 / 4 = 17.5. The
        // items then start at 0, 67.5, 135, 202.5 and 270, and the last ends at 320.
        if (full && n > 1)
            spacing += (available - used) / double(n - 1);
        double across = startAcross;
        for (int k = i; k < end; ++k) {
            const QSizeF s = sizeAt(k);
            // Centres a shorter item within the line's thickness.
            const double a = along + (thickness - s.height()) / 2.0;
            frames[std::size_t(k)] = h ? QRectF(a, across, s.height(), s.width()) : QRectF(across, a, s.width(), s.height());
            across += s.width() + spacing;
        }
        along += thickness;
        i = end;
        // Line spacing goes only between lines, never after the last one.
        if (i < count)
            along += minimumLineSpacing;
    }
    // The trailing inset closes the content. The cross size stays the view's size, so only the
    // scroll direction grows.
    along += h ? sectionInset.right() : sectionInset.bottom();
    return h ? QSizeF(along, viewSize.height()) : QSizeF(viewSize.width(), along);
}

} // namespace halvane
