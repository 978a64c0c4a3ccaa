#pragma once

#include <QRectF>
#include <QSizeF>

#include <functional>
#include <vector>

namespace halvane {

// Where every item of a collection view goes. Subclasses compute the frames;
// this base answers which items meet a rectangle by binary searches over the
// farthest edge reached so far and the nearest edge still to come, so only
// about the visible items are ever touched when items run in scrolling order.
class CollectionViewLayout {
public:
    virtual ~CollectionViewLayout() = default;

    // The size an item would like; set by the collection view.
    using ItemSize = std::function<QSizeF(int index)>;

    void prepare(int count, QSizeF viewSize, const ItemSize& itemSize);
    QSizeF contentSize() const { return m_contentSize; }
    int itemCount() const { return int(m_frames.size()); }
    QRectF frameForItem(int index) const;
    // Items that meet the rectangle, in ascending order, into `out`.
    void itemsInRect(const QRectF& rect, std::vector<int>& out) const;
    // The item under the point, or -1.
    int itemAt(QPointF point) const;

    virtual bool isHorizontal() const { return false; }

protected:
    // Fills `frames` (already sized to count) and returns the content size.
    virtual QSizeF computeFrames(QSizeF viewSize, const ItemSize& itemSize, std::vector<QRectF>& frames) = 0;

private:
    double lead(const QRectF& r) const { return isHorizontal() ? r.left() : r.top(); }
    double trail(const QRectF& r) const { return isHorizontal() ? r.right() : r.bottom(); }

    std::vector<QRectF> m_frames;
    std::vector<double> m_reach; // the farthest trailing edge of items 0..i
    std::vector<double> m_floor; // the nearest leading edge of items i..n-1
    QSizeF m_contentSize;
};

} // namespace halvane
