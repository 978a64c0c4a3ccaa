/*
 * Adapts a row-shaped data source and delegate to CollectionView's source hooks (item count, cell,
 * item size and selection), which the base class calls when it needs them. The layout is a
 * TableViewLayout handed to the base in the constructor, and rows() reaches it to read and set the
 * row height.
 */
#include "platform/views/TableView.h"

#include "platform/views/TableViewCell.h"
#include "platform/views/TableViewDataSource.h"
#include "platform/views/TableViewDelegate.h"
#include "platform/views/TableViewLayout.h"

namespace halvane {

TableView::TableView(const QRectF& frame)
    : CollectionView(frame, std::make_unique<TableViewLayout>())
{
    setAlwaysBounceVertical(true);
}

TableViewLayout& TableView::rows() const
{
    // The downcast holds because the constructor installs a TableViewLayout as the collection
    // layout.
    return static_cast<TableViewLayout&>(collectionLayout());
}

void TableView::setTableDelegate(TableViewDelegate* delegate)
{
    m_tableDelegate = delegate;
    // The delegate is held twice: the base class uses it for scrolling messages, and
    // m_tableDelegate is used for row heights and selection.
    setDelegate(delegate);
}

double TableView::rowHeight() const
{
    return rows().rowHeight;
}

void TableView::setRowHeight(double height)
{
    rows().rowHeight = height;
}

TableViewCell* TableView::dequeueReusableCell(const QString& reuseIdentifier, int row)
{
    // Only table cells are registered with a table view.
    return static_cast<TableViewCell*>(CollectionView::dequeueReusableCell(reuseIdentifier, row));
}

TableViewCell* TableView::cellForRow(int row) const
{
    return static_cast<TableViewCell*>(cellForItem(row));
}

int TableView::sourceItemCount()
{
    // A negative row count counts as zero, and no data source means no rows.
    return m_tableSource ? std::max(0, m_tableSource->numberOfRows(*this)) : 0;
}

CollectionViewCell* TableView::sourceCell(int index)
{
    return m_tableSource ? m_tableSource->cellForRow(*this, index) : nullptr;
}

QSizeF TableView::sourceItemSize(int index)
{
    const double h = m_tableDelegate ? m_tableDelegate->heightForRow(*this, index) : 0.0;
    // A height of zero or less becomes an empty size, which TableViewLayout reads as use
    // rowHeight; rows always span the view's width.
    return h > 0 ? QSizeF(width(), h) : QSizeF();
}

void TableView::sourceDidSelect(int index)
{
    if (m_tableDelegate)
        m_tableDelegate->didSelectRow(*this, index);
}

} // namespace halvane
