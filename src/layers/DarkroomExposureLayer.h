#pragma once

#include "layers/DarkroomAdjustmentLayer.h"

namespace halvane {

// Exposure in stops: the picture's values times 2^value. Its filter and range are its kind's (LayerKinds).
class DarkroomExposureLayer : public DarkroomAdjustmentLayer {
public:
    explicit DarkroomExposureLayer(LayerEngine* engine = nullptr) : DarkroomAdjustmentLayer(kLayerExposure, engine) {}
};

} // namespace halvane
