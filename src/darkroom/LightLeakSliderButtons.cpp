/*
 * Both buttons settle the slider through the base class's keeping-working-layer variants, then,
 * when a DarkroomToolbarView host is present, swap the slider back for the lightLeak picker.
 */
#include "darkroom/LightLeakSliderButtons.h"

#include "darkroom/DarkroomToolbarView.h"

namespace halvane {

LightLeakSliderButtons::LightLeakSliderButtons(const QRectF& frame)
    : ToolbarSliderButtons(frame)
{
}

void LightLeakSliderButtons::cancelButtonPressed()
{
    cancelKeepingWorkingLayer();
    if (DarkroomToolbarView* host = getParent())
        host->hideLightLeakSliderAndShowLightLeakToolbar();
}

void LightLeakSliderButtons::okButtonPressed()
{
    okKeepingWorkingLayer();
    if (DarkroomToolbarView* host = getParent())
        host->hideLightLeakSliderAndShowLightLeakToolbar();
}

} // namespace halvane
