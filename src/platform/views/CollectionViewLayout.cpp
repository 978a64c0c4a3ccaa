/*
 * Computes every item's frame once per prepare and answers rectangle and point queries from them.
 * A running maximum of trailing edges and a running minimum of leading edges give two sorted
 * arrays. Binary searches over these arrays bound the range of items that need checking.
 */
#include "platform/views/CollectionViewLayout.h"

#include <algorithm>

namespace halvane {

void CollectionViewLayout::prepare(int count, QSizeF viewSize, const ItemSize& itemSize)
{
    // A negative count gives no items.
    m_frames.assign(std::size_t(std::max(0, count)), QRectF());
    m_contentSize = computeFrames(viewSize, itemSize, m_frames);
    m_reach.resize(m_frames.size());
    // The sentinel starts below any edge, so `m_reach` never decreases. That order is what
    // `upper_bound` needs.
    double reach = -1e300;
    for (std::size_t i = 0; i < m_frames.size(); ++i) {
        reach = std::max(reach, trail(m_frames[i]));
        m_reach[i] = reach;
    }
    m_floor.resize(m_frames.size());
    double floor = 1e300;
    // This walks backwards so that each entry holds the smallest leading edge from `i` to the end.
    // That keeps `m_floor` non-decreasing as well.
    for (std::size_t i = m_frames.size(); i-- > 0;) {
        floor = std::min(floor, lead(m_frames[i]));
        m_floor[i] = floor;
    }
}

QRectF CollectionViewLayout::frameForItem(int index) const
{
    if (index < 0 || index >= itemCount())
        return {};
    return m_frames[std::size_t(index)];
}

void CollectionViewLayout::itemsInRect(const QRectF& rect, std::vector<int>& out) const
{
    out.clear();
    const double from = isHorizontal() ? rect.left() : rect.top();
    const double to = isHorizontal() ? rect.right() : rect.bottom();
    // Items before `first` all end before the rectangle starts; items from
    // `last` on all start after it ends.
    const auto first = std::upper_bound(m_reach.begin(), m_reach.end(), from) - m_reach.begin();
    const auto last = std::lower_bound(m_floor.begin(), m_floor.end(), to) - m_floor.begin();
    // The search only bounds the range; items inside it may still lie beside the rectangle across
    // the scroll direction. For example, with rows spanning 0–50, 60–110 and 120–170 and a query
    // from 70 to 100, `first` is 1 and `last` is 2, so only item 1 is tested.
    for (auto i = first; i < last; ++i)
        if (m_frames[std::size_t(i)].intersects(rect))
            out.push_back(int(i));
}

int CollectionViewLayout::itemAt(QPointF point) const
{
    std::vector<int> hits;
    // A tiny rectangle stands in for the point so the range search has an extent to work with.
    // `contains` then checks the exact point.
    itemsInRect(QRectF(point, QSizeF(0.01, 0.01)), hits);
    for (int i : hits)
        if (m_frames[std::size_t(i)].contains(point))
            return i;
    return -1;
}

} // namespace halvane
