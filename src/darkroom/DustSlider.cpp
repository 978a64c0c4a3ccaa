/*
 * The toolbar slider, built as usual, with its delete button removed.
 */
#include "darkroom/DustSlider.h"

namespace halvane {

DustSlider::DustSlider(const QRectF& frame)
    : ToolbarSlider(frame)
{
    removeDeleteButton();
}

} // namespace halvane
