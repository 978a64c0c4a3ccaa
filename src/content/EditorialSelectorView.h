#pragma once

#include "content/Editorial.h"
#include "platform/views/CollectionViewDataSource.h"
#include "platform/views/CollectionViewDelegate.h"
#include "platform/views/View.h"
#include "content/EditorialView.h"

#include <QPointer>

#include <vector>

namespace halvane {

class CollectionView;
class EditorialManager;
class EditorialView;

// The article list: one large card per article, in the store's order.
// Choosing one opens it in an EditorialView that grows out of the card; the
// main screens hear "showOrHideMainToolbar" to move their toolbar away and back.
class EditorialSelectorView : public View, public CollectionViewDataSource, public CollectionViewDelegate {
    Q_OBJECT
public:
    static constexpr double openSeconds = 0.2;

    // `manager`: the store to show (the process-wide one when none).
    explicit EditorialSelectorView(const QRectF& frame, EditorialManager* manager = nullptr);
    ~EditorialSelectorView() override;

    // Takes the store's display list anew and reloads.
    void newEditorialHasFullData();

    // Grid data source and delegate.
    int numberOfItems(CollectionView& view) override;
    CollectionViewCell* cellForItem(CollectionView& view, int index) override;
    void didSelectItem(CollectionView& view, int index) override;

    CollectionView* editorialCollectionView() const { return m_collection; }
    const std::vector<EditorialRef>& editorialArray() const { return m_editorials; }
    // The article open now, if any.
    EditorialView* openEditorialView() const;

    // The keyboard: Up and Down move the ring from card to card, Enter opens
    // the marked one, Page Up / Page Down, Home and End scroll.
    bool acceptsKeys() const override { return true; }
    bool keyPressed(QKeyEvent* event) override;
    int focusedIndex() const { return m_focusRing && !m_focusRing->isHidden() ? m_focusedIndex : -1; }
    View* focusRing() const { return m_focusRing; }

protected:
    // Another window size: the cards are laid out for the new width, the
    // list keeps the card it showed at the top, an open article follows.
    void resized(QSizeF old) override;

private:
    EditorialManager* m_manager;
    CollectionView* m_collection = nullptr;
    std::vector<EditorialRef> m_editorials;
    QPointer<EditorialView> m_open;
    int m_openIndex = -1;
    View* m_focusRing = nullptr;
    int m_focusedIndex = -1;

    void setFocusedIndex(int index);
};

} // namespace halvane
