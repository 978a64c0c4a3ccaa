#pragma once

#include "darkroom/TexturePickerToolbar.h"

namespace halvane {

// The light leak picker: "Original" and the light leak textures.
class LightLeakToolbar : public TexturePickerToolbar {
    Q_OBJECT
public:
    static const Kind kKind;

    explicit LightLeakToolbar(const QRectF& frame = {});

    // The first thumbnail's height + 20.
    static int getToolbarHeight();

    void lightLeakButtonPressed(MyButton* entry) { pickEntry(entry); }
    void scrollLightLeakandMarkItAsActive() { markActive(); }
    ScrollView* lightLeakToolbarScroll() const { return strip(); }
};

} // namespace halvane
