#pragma once

namespace halvane {

class CollectionView;
class CollectionViewCell;

// Where a collection view gets its items from (one section).
class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfItems(CollectionView& view) = 0;
    // Usually view.dequeueReusableCell(identifier, index), filled in.
    virtual CollectionViewCell* cellForItem(CollectionView& view, int index) = 0;
};

} // namespace halvane
