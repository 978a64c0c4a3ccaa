#pragma once

#include "layers/DarkroomAdjustmentLayer.h"

namespace halvane {

// Vibrance, the value unscaled; only reopened edits bring it into a stack.
class DarkroomVibranceLayer : public DarkroomAdjustmentLayer {
public:
    static const Kind kKind;

    explicit DarkroomVibranceLayer(LayerEngine* engine = nullptr) : DarkroomAdjustmentLayer(kKind, engine) {}

protected:
    CIFilterRef makeFilter(double value) const override;
};

} // namespace halvane
