#pragma once

#include "platform/views/View.h"

namespace halvane {

// A cell of a collection or table view; made by the factory registered for
// its reuse identifier and handed out again for other items as it scrolls
// out of sight.
class CollectionViewCell : public View {
    Q_OBJECT
public:
    explicit CollectionViewCell(const QRectF& frame = {});

    QString reuseIdentifier() const { return m_reuseIdentifier; }
    // The item it shows now; -1 while waiting for reuse.
    int index() const { return m_index; }
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected) { m_selected = selected; }

    // Before the cell shows another item: drop what belongs to the old one.
    virtual void prepareForReuse() {}

private:
    friend class CollectionView;
    QString m_reuseIdentifier;
    int m_index = -1;
    bool m_selected = false;
};

} // namespace halvane
