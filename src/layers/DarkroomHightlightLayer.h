#pragma once

#include "layers/DarkroomAdjustmentLayer.h"

namespace halvane {

// Brings the highlights down. Its filter and range are its kind's (LayerKinds).
class DarkroomHightlightLayer : public DarkroomAdjustmentLayer {
public:
    explicit DarkroomHightlightLayer(LayerEngine* engine = nullptr) : DarkroomAdjustmentLayer(kLayerHighlight, engine) {}
};

} // namespace halvane
