#pragma once

#include "layers/DarkroomAdjustmentLayer.h"

namespace halvane {

// Lifts the shadows. Its filter and range are its kind's (LayerKinds).
class DarkroomShadowLayer : public DarkroomAdjustmentLayer {
public:
    explicit DarkroomShadowLayer(LayerEngine* engine = nullptr) : DarkroomAdjustmentLayer(kLayerShadow, engine) {}
};

} // namespace halvane
