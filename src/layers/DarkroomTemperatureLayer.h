#pragma once

#include "layers/DarkroomAdjustmentLayer.h"

namespace halvane {

// White balance: the colour temperature the picture is taken to have. Its filter and range are its kind's (LayerKinds).
class DarkroomTemperatureLayer : public DarkroomAdjustmentLayer {
public:
    explicit DarkroomTemperatureLayer(LayerEngine* engine = nullptr) : DarkroomAdjustmentLayer(kLayerTemperature, engine) {}
};

} // namespace halvane
