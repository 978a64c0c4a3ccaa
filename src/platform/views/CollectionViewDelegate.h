#pragma once

#include "platform/views/ScrollViewDelegate.h"

#include <QSizeF>

namespace halvane {

class CollectionView;

// What a collection view asks and tells the screen beyond its scrolling.
class CollectionViewDelegate : public ScrollViewDelegate {
public:
    // An empty size means the layout's own item size.
    virtual QSizeF sizeForItem(CollectionView&, int /*index*/) { return {}; }
    virtual void didSelectItem(CollectionView&, int /*index*/) {}
};

} // namespace halvane
