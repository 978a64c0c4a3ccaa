/*
 * Both buttons finish the slider edit with the working layer kept, then swap the slider back for
 * the bokeh picker when a toolbar host is present.
 */
#include "darkroom/BokehSliderButtons.h"

#include "darkroom/DarkroomToolbarView.h"

namespace halvane {

BokehSliderButtons::BokehSliderButtons(const QRectF& frame)
    : ToolbarSliderButtons(frame)
{
}

void BokehSliderButtons::cancelButtonPressed()
{
    cancelKeepingWorkingLayer();
    if (DarkroomToolbarView* host = getParent())
        host->hideBokehSliderAndShowBokehToolbar();
}

void BokehSliderButtons::okButtonPressed()
{
    okKeepingWorkingLayer();
    if (DarkroomToolbarView* host = getParent())
        host->hideBokehSliderAndShowBokehToolbar();
}

} // namespace halvane
