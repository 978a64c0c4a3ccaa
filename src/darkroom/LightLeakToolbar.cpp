/*
 * Configures the generic texture picker for light leaks through one static Kind: layer id,
 * thumbnail pattern, asset names, label, and the LayerEngine and host calls it makes.
 */
#include "darkroom/LightLeakToolbar.h"

#include "darkroom/DarkroomToolbarView.h"
#include "layers/LayerEngine.h"

namespace halvane {

const TexturePickerToolbar::Kind LightLeakToolbar::kKind {
    kLayerLightLeak,
    "light_leak_thumbnail_%d",
    "light_leak_bg",
    "Light Leak",
    "light_leak_controls",
    "light_leak_controls_dark",
    &LayerEngine::setLightLeakAsCurrentLayer,
    &DarkroomToolbarView::showLightLeakSlider,
};

LightLeakToolbar::LightLeakToolbar(const QRectF& frame)
    : TexturePickerToolbar(frame, kKind)
{
}

int LightLeakToolbar::getToolbarHeight()
{
    // Measured from the thumbnail pattern, so the height follows the artwork.
    return heightForThumbnail(kKind.thumbnailFormat);
}

} // namespace halvane
