/*
 * Cancel and OK of the dust slider each run the base's keep-working-layer variant, then ask the
 * toolbar host, if still there, to bring the dust picker back.
 */
#include "darkroom/DustSliderButtons.h"

#include "darkroom/DarkroomToolbarView.h"

namespace halvane {

DustSliderButtons::DustSliderButtons(const QRectF& frame)
    : ToolbarSliderButtons(frame)
{
}

void DustSliderButtons::cancelButtonPressed()
{
    cancelKeepingWorkingLayer();
    if (DarkroomToolbarView* host = getParent())
        host->hideDustSliderAndShowDustToolbar();
}

void DustSliderButtons::okButtonPressed()
{
    okKeepingWorkingLayer();
    if (DarkroomToolbarView* host = getParent())
        host->hideDustSliderAndShowDustToolbar();
}

} // namespace halvane
