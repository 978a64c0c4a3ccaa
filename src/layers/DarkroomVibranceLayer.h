#pragma once

#include "layers/DarkroomAdjustmentLayer.h"

namespace halvane {

// Saturation that spares the already saturated colours. Its filter and range are its kind's (LayerKinds).
class DarkroomVibranceLayer : public DarkroomAdjustmentLayer {
public:
    explicit DarkroomVibranceLayer(LayerEngine* engine = nullptr) : DarkroomAdjustmentLayer(kLayerVibrance, engine) {}
};

} // namespace halvane
