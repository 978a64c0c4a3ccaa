#pragma once

#include "layers/DarkroomAdjustmentLayer.h"

namespace halvane {

// Darkened corners: the value is the radius, the intensity fixed at 0.75.
class DarkroomVignetteLayer : public DarkroomAdjustmentLayer {
public:
    static const Kind kKind;

    explicit DarkroomVignetteLayer(LayerEngine* engine = nullptr) : DarkroomAdjustmentLayer(kKind, engine) {}

protected:
    CIFilterRef makeFilter(double value) const override;
};

} // namespace halvane
