#pragma once

#include "layers/DarkroomAdjustmentLayer.h"

namespace halvane {

// Saturation towards grey; contrast and brightness stay neutral.
class DarkroomSaturationLayer : public DarkroomAdjustmentLayer {
public:
    static const Kind kKind;

    explicit DarkroomSaturationLayer(LayerEngine* engine = nullptr) : DarkroomAdjustmentLayer(kKind, engine) {}

protected:
    CIFilterRef makeFilter(double value) const override;
};

} // namespace halvane
