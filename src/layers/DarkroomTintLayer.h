#pragma once

#include "layers/DarkroomAdjustmentLayer.h"

namespace halvane {

// Green-magenta tint at a neutral 6500 K.
class DarkroomTintLayer : public DarkroomAdjustmentLayer {
public:
    static const Kind kKind;

    explicit DarkroomTintLayer(LayerEngine* engine = nullptr) : DarkroomAdjustmentLayer(kKind, engine) {}

protected:
    CIFilterRef makeFilter(double value) const override;
};

} // namespace halvane
