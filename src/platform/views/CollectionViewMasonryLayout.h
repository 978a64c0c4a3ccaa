#pragma once

#include "platform/views/CollectionViewLayout.h"

#include <QMarginsF>

namespace halvane {

// A waterfall of columns of equal width: every item is scaled to the column
// width, keeping its proportions, and goes to the bottom of the shortest
// column (the leftmost of equals).
class CollectionViewMasonryLayout : public CollectionViewLayout {
public:
    int columnCount = 2;
    double columnSpacing = 10.0;
    double interitemSpacing = 10.0;
    QMarginsF sectionInset;

    double columnWidth(double viewWidth) const;
    // The column item `index` went to at the last prepare.
    int columnOfItem(int index) const;

protected:
    QSizeF computeFrames(QSizeF viewSize, const ItemSize& sizeOf, std::vector<QRectF>& frames) override;

private:
    std::vector<int> m_columns;
};

} // namespace halvane
