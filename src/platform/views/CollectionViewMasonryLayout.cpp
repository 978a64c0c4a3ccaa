/*
 * Lays out items as a waterfall: each item is scaled to the column width and dropped onto
 * whichever column is currently shortest. The column chosen for each item is recorded for
 * `columnOfItem`. That record is only valid until the next `prepare`.
 */
#include "platform/views/CollectionViewMasonryLayout.h"

#include <algorithm>

namespace halvane {

double CollectionViewMasonryLayout::columnWidth(double viewWidth) const
{
    const int n = std::max(1, columnCount);
    // For example, a width of 320 with no insets, two columns and spacing 10 gives 310 / 2 = 155
    // per column.
    const double inner = viewWidth - sectionInset.left() - sectionInset.right() - (n - 1) * columnSpacing;
    return std::max(0.0, inner / n);
}

int CollectionViewMasonryLayout::columnOfItem(int index) const
{
    if (index < 0 || index >= int(m_columns.size()))
        return -1;
    return m_columns[std::size_t(index)];
}

QSizeF CollectionViewMasonryLayout::computeFrames(QSizeF viewSize, const ItemSize& sizeOf, std::vector<QRectF>& frames)
{
    const int n = std::max(1, columnCount);
    const double w = columnWidth(viewSize.width());
    std::vector<double> bottoms(std::size_t(n), sectionInset.top());
    m_columns.assign(frames.size(), 0);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const QSizeF s = sizeOf ? sizeOf(int(i)) : QSizeF();
        // A 400×300 item in a 155 column becomes 116.25 tall. An item with no usable size gets
        // zero height.
        const double h = (s.width() > 0 && s.height() > 0) ? s.height() * w / s.width() : 0.0;
        // `min_element` returns the first of equal bottoms, so ties go to the leftmost column.
        const auto shortest = std::min_element(bottoms.begin(), bottoms.end()) - bottoms.begin();
        const double x = sectionInset.left() + double(shortest) * (w + columnSpacing);
        frames[i] = QRectF(x, bottoms[std::size_t(shortest)], w, h);
        bottoms[std::size_t(shortest)] += h + interitemSpacing;
        m_columns[i] = int(shortest);
    }
    double tallest = sectionInset.top();
    for (double b : bottoms)
        tallest = std::max(tallest, b - (b > sectionInset.top() ? interitemSpacing : 0.0));
    return {viewSize.width(), tallest + sectionInset.bottom()};
}

} // namespace halvane
