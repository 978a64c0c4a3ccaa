#pragma once

#include "platform/views/CollectionViewLayout.h"

#include <QMarginsF>

namespace halvane {

// Items in lines: rows filled left to right (vertical scrolling) or
// columns filled top to bottom (horizontal); full lines are spread to the
// edges, the last keeps the minimum spacing.
class CollectionViewFlowLayout : public CollectionViewLayout {
public:
    enum class Direction { Vertical, Horizontal };

    QSizeF itemSize {50, 50};          // when the delegate gives none
    double minimumLineSpacing = 10.0;      // between rows (columns when horizontal)
    double minimumInteritemSpacing = 10.0; // between items of a line
    QMarginsF sectionInset;
    Direction scrollDirection = Direction::Vertical;

    bool isHorizontal() const override { return scrollDirection == Direction::Horizontal; }

protected:
    QSizeF computeFrames(QSizeF viewSize, const ItemSize& sizeOf, std::vector<QRectF>& frames) override;
};

} // namespace halvane
