/*
 * Sets up the card flow: square items 45 narrower than the screen, one column, 22.5 between rows
 * and at the sides.
 */
#include "content/EditorialCollectionFlowLayout.h"

namespace halvane {

EditorialCollectionFlowLayout::EditorialCollectionFlowLayout(double screenWidth, double safeInset, double bottomInset) {
    const double side = screenWidth - 45.0;
    itemSize = QSizeF(side, side);
    // With no safe inset the top is 22.5; with an inset of 44 it is just 44.
    const double top = (safeInset == 0.0 ? 22.5 : 0.0) + safeInset;
    // Centred: the card leaves 22.5 on either side.
    sectionInset = QMarginsF(22.5, top, 22.5, 22.5 + bottomInset);
    minimumInteritemSpacing = 0.0;
    minimumLineSpacing = 22.5;
    scrollDirection = Direction::Vertical;
}

} // namespace halvane
