#pragma once

#include "layers/DarkroomAdjustmentLayer.h"

namespace halvane {

// Contrast around the middle grey. Its filter and range are its kind's (LayerKinds).
class DarkroomContrastLayer : public DarkroomAdjustmentLayer {
public:
    explicit DarkroomContrastLayer(LayerEngine* engine = nullptr) : DarkroomAdjustmentLayer(kLayerContrast, engine) {}
};

} // namespace halvane
