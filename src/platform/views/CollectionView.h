#pragma once

#include "platform/views/CollectionViewLayout.h"
#include "platform/views/ScrollView.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace halvane {

class CollectionViewCell;
class CollectionViewDataSource;
class CollectionViewDelegate;

// A scrolling set of items placed by a layout. Only the cells of items in
// sight exist as views; a cell that scrolls out waits in a pool under its
// reuse identifier for the next item that comes in.
class CollectionView : public ScrollView {
    Q_OBJECT
public:
    using CellFactory = std::function<CollectionViewCell*()>;

    CollectionView(const QRectF& frame, std::unique_ptr<CollectionViewLayout> layout);
    ~CollectionView() override;

    CollectionViewLayout& collectionLayout() const { return *m_layout; }
    void setCollectionLayout(std::unique_ptr<CollectionViewLayout> layout);

    // Both are plain references, cleared by the screen that set them.
    void setDataSource(CollectionViewDataSource* source) { m_dataSource = source; }
    void setCollectionDelegate(CollectionViewDelegate* delegate);

    void registerCell(const QString& reuseIdentifier, CellFactory factory);
    // A waiting cell of that kind, or a new one from its factory.
    CollectionViewCell* dequeueReusableCell(const QString& reuseIdentifier, int index);

    void reloadData();
    int numberOfItems() const { return m_layout->itemCount(); }
    QRectF frameForItem(int index) const { return m_layout->frameForItem(index); }
    int indexForItemAt(QPointF point) const { return m_layout->itemAt(point); }
    // The cell showing the item, if it is in sight.
    CollectionViewCell* cellForItem(int index) const;
    std::vector<int> indexesForVisibleItems() const;
    void scrollToItem(int index, bool animated);
    // Cells made so far, in sight or waiting.
    int cellCount() const { return m_cellCount; }

    void touchesEnded(const Touch& touch) override;
    void descendantTouch(TouchPhase phase, const Touch& touch) override;

protected:
    void layoutSubviews() override;
    void contentOffsetChanged() override;
    // The sources of items; a table view answers them from its own ones.
    virtual int sourceItemCount();
    virtual CollectionViewCell* sourceCell(int index);
    virtual QSizeF sourceItemSize(int index);
    virtual void sourceDidSelect(int index);

private:
    void prepareLayout();
    void updateVisibleCells();
    void recycle(CollectionViewCell* cell);
    void selectAt(QPointF location);

    std::unique_ptr<CollectionViewLayout> m_layout;
    CollectionViewDataSource* m_dataSource = nullptr;
    CollectionViewDelegate* m_collectionDelegate = nullptr;
    std::map<QString, CellFactory> m_factories;
    std::map<QString, std::vector<CollectionViewCell*>> m_pool;
    std::vector<CollectionViewCell*> m_visible; // sorted by index
    std::vector<int> m_wanted;                  // reused every update
    std::vector<CollectionViewCell*> m_keep;    // reused every update
    int m_cellCount = 0;
    bool m_loaded = false;
    bool m_updating = false;
};

} // namespace halvane
