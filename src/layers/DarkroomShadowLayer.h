#pragma once

#include "layers/DarkroomAdjustmentLayer.h"

namespace halvane {

// Shadows lifted as the value rises; highlights untouched.
class DarkroomShadowLayer : public DarkroomAdjustmentLayer {
public:
    static const Kind kKind;

    explicit DarkroomShadowLayer(LayerEngine* engine = nullptr) : DarkroomAdjustmentLayer(kKind, engine) {}

protected:
    CIFilterRef makeFilter(double value) const override;
};

} // namespace halvane
