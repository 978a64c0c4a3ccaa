#pragma once

#include "platform/views/CollectionView.h"

namespace halvane {

class TableViewCell;
class TableViewDataSource;
class TableViewDelegate;
class TableViewLayout;

// Rows of full width, one under another, with cell reuse: a collection view
// with a row layout and row-shaped sources.
class TableView : public CollectionView {
    Q_OBJECT
public:
    explicit TableView(const QRectF& frame = {});

    void setTableDataSource(TableViewDataSource* source) { m_tableSource = source; }
    void setTableDelegate(TableViewDelegate* delegate);
    double rowHeight() const;
    void setRowHeight(double height);
    int numberOfRows() const { return numberOfItems(); }
    TableViewCell* dequeueReusableCell(const QString& reuseIdentifier, int row);
    TableViewCell* cellForRow(int row) const;

protected:
    int sourceItemCount() override;
    CollectionViewCell* sourceCell(int index) override;
    QSizeF sourceItemSize(int index) override;
    void sourceDidSelect(int index) override;

private:
    TableViewLayout& rows() const;

    TableViewDataSource* m_tableSource = nullptr;
    TableViewDelegate* m_tableDelegate = nullptr;
};

} // namespace halvane
