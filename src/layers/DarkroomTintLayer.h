#pragma once

#include "layers/DarkroomAdjustmentLayer.h"

namespace halvane {

// Tint, green to magenta. Its filter and range are its kind's (LayerKinds).
class DarkroomTintLayer : public DarkroomAdjustmentLayer {
public:
    explicit DarkroomTintLayer(LayerEngine* engine = nullptr) : DarkroomAdjustmentLayer(kLayerTint, engine) {}
};

} // namespace halvane
