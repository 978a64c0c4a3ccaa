#pragma once

#include "darkroom/TexturePickerToolbar.h"

namespace halvane {

// The bokeh picker: "Original" and the bokeh textures.
class BokehToolbar : public TexturePickerToolbar {
    Q_OBJECT
public:
    static const Kind kKind;

    explicit BokehToolbar(const QRectF& frame = {});

    // The first thumbnail's height + 20.
    static int getToolbarHeight();

    void bokehButtonPressed(MyButton* entry) { pickEntry(entry); }
    void scrollBokehandMarkItAsActive() { markActive(); }
    ScrollView* bokehToolbarScroll() const { return strip(); }
};

} // namespace halvane
