/*
 * Builds the lightLeak strength slider and drops its delete button.
 */
#include "darkroom/LightLeakSlider.h"

namespace halvane {

LightLeakSlider::LightLeakSlider(const QRectF& frame)
    : ToolbarSlider(frame)
{
    removeDeleteButton();
}

} // namespace halvane
