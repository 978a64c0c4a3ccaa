#pragma once

#include "layers/DarkroomAdjustmentLayer.h"

namespace halvane {

// Saturation: 0 grey, 1 unchanged. Its filter and range are its kind's (LayerKinds).
class DarkroomSaturationLayer : public DarkroomAdjustmentLayer {
public:
    explicit DarkroomSaturationLayer(LayerEngine* engine = nullptr) : DarkroomAdjustmentLayer(kLayerSaturation, engine) {}
};

} // namespace halvane
