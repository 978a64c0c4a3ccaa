/*
 * Fills the shared texture picker's description for dust (layer kind, thumbnail name pattern,
 * images, title, and the layer engine and toolbar host calls it is handed), and takes the toolbar
 * height from the thumbnail pattern.
 */
#include "darkroom/DustToolbar.h"

#include "darkroom/DarkroomToolbarView.h"
#include "layers/LayerEngine.h"

namespace halvane {

const TexturePickerToolbar::Kind DustToolbar::kKind {
    kLayerDust,
    "dust_thumbnail_%d",
    "dust_bg",
    "Dust & Scratch",
    "dust_controls",
    "dust_controls_dark",
    &LayerEngine::setDustAsCurrentLayer,
    &DarkroomToolbarView::showDustSlider,
};

DustToolbar::DustToolbar(const QRectF& frame)
    : TexturePickerToolbar(frame, kKind)
{
}

int DustToolbar::getToolbarHeight()
{
    return heightForThumbnail(kKind.thumbnailFormat);
}

} // namespace halvane
