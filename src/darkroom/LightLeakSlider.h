#pragma once

#include "darkroom/ToolbarSlider.h"

namespace halvane {

// The strength slider of the lightLeak texture: the value slider without a
// delete button (the picker's "Original" entry takes the texture away).
class LightLeakSlider : public ToolbarSlider {
    Q_OBJECT
public:
    explicit LightLeakSlider(const QRectF& frame = {});
};

} // namespace halvane
