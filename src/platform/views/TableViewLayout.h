#pragma once

#include "platform/views/CollectionViewLayout.h"

namespace halvane {

// Full-width rows one under another; a row's height is its item size's
// height, or rowHeight.
class TableViewLayout : public CollectionViewLayout {
public:
    double rowHeight = 44.0;

protected:
    QSizeF computeFrames(QSizeF viewSize, const ItemSize& sizeOf, std::vector<QRectF>& frames) override;
};

} // namespace halvane
