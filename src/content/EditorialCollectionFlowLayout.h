#pragma once

#include "platform/views/CollectionViewFlowLayout.h"

namespace halvane {

// The article cards: one square card per row, (width - 45) on a side, 22.5
// between them. The list's top and bottom insets (the safe inset and the
// article toolbar) are part of the section inset, so the last card can be
// scrolled clear of the toolbar.
class EditorialCollectionFlowLayout : public CollectionViewFlowLayout {
public:
    EditorialCollectionFlowLayout(double screenWidth, double safeInset, double bottomInset);
};

} // namespace halvane
