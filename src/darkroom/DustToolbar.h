#pragma once

#include "darkroom/TexturePickerToolbar.h"

namespace halvane {

// The dust picker: "Original" and the dust textures.
class DustToolbar : public TexturePickerToolbar {
    Q_OBJECT
public:
    static const Kind kKind;

    explicit DustToolbar(const QRectF& frame = {});

    // The first thumbnail's height + 20.
    static int getToolbarHeight();

    void dustButtonPressed(MyButton* entry) { pickEntry(entry); }
    void scrollDustandMarkItAsActive() { markActive(); }
    ScrollView* dustToolbarScroll() const { return strip(); }
};

} // namespace halvane
