#include "platform/views/CollectionView.h"

#include "platform/views/CollectionViewCell.h"
#include "platform/views/CollectionViewDataSource.h"
#include "platform/views/CollectionViewDelegate.h"

#include <algorithm>
#include <cmath>

namespace halvane {

CollectionView::CollectionView(const QRectF& frame, std::unique_ptr<CollectionViewLayout> layout)
    : ScrollView(frame)
    , m_layout(std::move(layout))
{
    if (m_layout->isHorizontal())
        setShowsVerticalScrollIndicator(false);
}

CollectionView::~CollectionView() = default;

void CollectionView::setCollectionLayout(std::unique_ptr<CollectionViewLayout> layout)
{
    m_layout = std::move(layout);
    reloadData();
}

void CollectionView::setCollectionDelegate(CollectionViewDelegate* delegate)
{
    m_collectionDelegate = delegate;
    setDelegate(delegate);
}

void CollectionView::registerCell(const QString& reuseIdentifier, CellFactory factory)
{
    m_factories[reuseIdentifier] = std::move(factory);
}

CollectionViewCell* CollectionView::dequeueReusableCell(const QString& reuseIdentifier, int index)
{
    CollectionViewCell* cell = nullptr;
    auto& pool = m_pool[reuseIdentifier];
    if (!pool.empty()) {
        cell = pool.back();
        pool.pop_back();
        cell->prepareForReuse();
    } else {
        auto f = m_factories.find(reuseIdentifier);
        if (f == m_factories.end() || !f->second)
            return nullptr;
        cell = f->second();
        if (!cell)
            return nullptr;
        cell->m_reuseIdentifier = reuseIdentifier;
        ++m_cellCount;
    }
    cell->m_index = index;
    cell->setFrame(m_layout->frameForItem(index));
    return cell;
}

int CollectionView::sourceItemCount()
{
    return m_dataSource ? std::max(0, m_dataSource->numberOfItems(*this)) : 0;
}

CollectionViewCell* CollectionView::sourceCell(int index)
{
    return m_dataSource ? m_dataSource->cellForItem(*this, index) : nullptr;
}

QSizeF CollectionView::sourceItemSize(int index)
{
    return m_collectionDelegate ? m_collectionDelegate->sizeForItem(*this, index) : QSizeF();
}

void CollectionView::sourceDidSelect(int index)
{
    if (m_collectionDelegate)
        m_collectionDelegate->didSelectItem(*this, index);
}

void CollectionView::prepareLayout()
{
    m_layout->prepare(sourceItemCount(), size(), [this](int i) { return sourceItemSize(i); });
    setContentSize(m_layout->contentSize());
}

void CollectionView::reloadData()
{
    for (CollectionViewCell* cell : m_visible)
        recycle(cell);
    m_visible.clear();
    m_loaded = true;
    prepareLayout();
    updateVisibleCells();
}

void CollectionView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    if (!m_loaded)
        return;
    // A new size moves every item: place the cells in sight again.
    prepareLayout();
    for (CollectionViewCell* cell : m_visible)
        recycle(cell);
    m_visible.clear();
    updateVisibleCells();
}

void CollectionView::contentOffsetChanged()
{
    if (m_loaded)
        updateVisibleCells();
    ScrollView::contentOffsetChanged();
}

void CollectionView::recycle(CollectionViewCell* cell)
{
    cell->setHidden(true);
    cell->m_index = -1;
    cell->setSelected(false);
    m_pool[cell->m_reuseIdentifier].push_back(cell);
}

void CollectionView::updateVisibleCells()
{
    if (m_updating)
        return;
    m_updating = true;
    m_layout->itemsInRect(bounds(), m_wanted);
    // Cells whose items left the view go to the pool.
    m_keep.clear();
    for (CollectionViewCell* cell : m_visible) {
        if (std::binary_search(m_wanted.begin(), m_wanted.end(), cell->m_index))
            m_keep.push_back(cell);
        else
            recycle(cell);
    }
    m_visible.swap(m_keep);
    // Items that came into the view get cells.
    const std::size_t before = m_visible.size();
    for (int index : m_wanted) {
        const bool shown = std::any_of(m_visible.begin(), m_visible.begin() + std::ptrdiff_t(before),
            [index](const CollectionViewCell* c) { return c->m_index == index; });
        if (shown)
            continue;
        CollectionViewCell* cell = sourceCell(index);
        if (!cell)
            continue;
        if (cell->m_index != index) {
            // Made without dequeueReusableCell: placed here all the same.
            cell->m_index = index;
            cell->setFrame(m_layout->frameForItem(index));
        }
        if (cell->superview() != this)
            addSubview(cell);
        cell->setHidden(false);
        m_visible.push_back(cell);
    }
    std::sort(m_visible.begin(), m_visible.end(),
        [](const CollectionViewCell* a, const CollectionViewCell* b) { return a->m_index < b->m_index; });
    m_updating = false;
}

CollectionViewCell* CollectionView::cellForItem(int index) const
{
    auto it = std::lower_bound(m_visible.begin(), m_visible.end(), index,
        [](const CollectionViewCell* c, int i) { return c->m_index < i; });
    return (it != m_visible.end() && (*it)->m_index == index) ? *it : nullptr;
}

std::vector<int> CollectionView::indexesForVisibleItems() const
{
    std::vector<int> out;
    out.reserve(m_visible.size());
    for (const CollectionViewCell* c : m_visible)
        out.push_back(c->m_index);
    return out;
}

void CollectionView::scrollToItem(int index, bool animated)
{
    const QRectF f = m_layout->frameForItem(index);
    if (!f.isNull())
        scrollRectToVisible(f, animated);
}

// Selection ------------------------------------------------------------------

void CollectionView::selectAt(QPointF location)
{
    const int index = indexForItemAt(location);
    if (index >= 0)
        sourceDidSelect(index);
}

void CollectionView::touchesEnded(const Touch& touch)
{
    const bool tap = isTracking() && !isDragging() && !touchStoppedMotion();
    ScrollView::touchesEnded(touch);
    if (tap)
        selectAt(touch.location(this));
}

void CollectionView::descendantTouch(TouchPhase phase, const Touch& touch)
{
    const bool stopped = touchStoppedMotion();
    ScrollView::descendantTouch(phase, touch);
    if (phase != TouchPhase::Ended || stopped)
        return;
    // A tap on a cell (not one that stopped a scroll) selects its item.
    const QPointF start = touch.startLocation(this);
    const QPointF end = touch.location(this);
    if (std::hypot(end.x() - start.x(), end.y() - start.y()) < touchSlop
        && indexForItemAt(start) == indexForItemAt(end))
        selectAt(end);
}

} // namespace halvane
