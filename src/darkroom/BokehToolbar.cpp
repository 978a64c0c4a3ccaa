/*
 * Specialises the generic texture picker for bokeh through one Kind constant, which both the
 * constructor and the height calculation read.
 */
#include "darkroom/BokehToolbar.h"

#include "darkroom/DarkroomToolbarView.h"
#include "layers/LayerEngine.h"

namespace halvane {

// The two member pointers at the end hand the generic picker the bokeh calls of LayerEngine and
// DarkroomToolbarView.
const TexturePickerToolbar::Kind BokehToolbar::kKind {
    kLayerBokeh,
    "bokeh_thumbnail_%d",
    "bokeh_bg",
    "Bokeh",
    "bokeh_controls",
    "bokeh_controls_dark",
    &LayerEngine::setBokehAsCurrentLayer,
    &DarkroomToolbarView::showBokehSlider,
};

BokehToolbar::BokehToolbar(const QRectF& frame)
    : TexturePickerToolbar(frame, kKind)
{
}

int BokehToolbar::getToolbarHeight()
{
    // The height follows the thumbnails named by the kind's format string.
    return heightForThumbnail(kKind.thumbnailFormat);
}

} // namespace halvane
