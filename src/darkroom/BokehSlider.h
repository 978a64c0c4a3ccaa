#pragma once

#include "darkroom/ToolbarSlider.h"

namespace halvane {

// The strength slider of the bokeh texture: the value slider without a
// delete button (the picker's "Original" entry takes the texture away).
class BokehSlider : public ToolbarSlider {
    Q_OBJECT
public:
    explicit BokehSlider(const QRectF& frame = {});
};

} // namespace halvane
