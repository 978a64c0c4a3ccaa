/*
 * Builds the bokeh strength slider as the value slider without its delete button.
 */
#include "darkroom/BokehSlider.h"

namespace halvane {

BokehSlider::BokehSlider(const QRectF& frame)
    : ToolbarSlider(frame)
{
    removeDeleteButton();
}

} // namespace halvane
