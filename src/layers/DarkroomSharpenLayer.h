#pragma once

#include "layers/DarkroomAdjustmentLayer.h"

namespace halvane {

// Sharpens the luminance. Its filter and range are its kind's (LayerKinds).
class DarkroomSharpenLayer : public DarkroomAdjustmentLayer {
public:
    explicit DarkroomSharpenLayer(LayerEngine* engine = nullptr) : DarkroomAdjustmentLayer(kLayerSharpen, engine) {}
};

} // namespace halvane
