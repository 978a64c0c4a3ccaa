#pragma once

#include "darkroom/ToolbarSlider.h"

namespace halvane {

// The strength slider of the dust texture: the value slider without a
// delete button (the picker's "Original" entry takes the texture away).
class DustSlider : public ToolbarSlider {
    Q_OBJECT
public:
    explicit DustSlider(const QRectF& frame = {});
};

} // namespace halvane
