#pragma once

#include "layers/DarkroomAdjustmentLayer.h"

namespace halvane {

// Darkens the corners. Its filter and range are its kind's (LayerKinds).
class DarkroomVignetteLayer : public DarkroomAdjustmentLayer {
public:
    explicit DarkroomVignetteLayer(LayerEngine* engine = nullptr) : DarkroomAdjustmentLayer(kLayerVignette, engine) {}
};

} // namespace halvane
