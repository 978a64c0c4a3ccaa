#pragma once

#include "layers/DarkroomAdjustmentLayer.h"

namespace halvane {

// Highlights pulled down as the value falls below 1; shadows untouched.
class DarkroomHightlightLayer : public DarkroomAdjustmentLayer {
public:
    static const Kind kKind;

    explicit DarkroomHightlightLayer(LayerEngine* engine = nullptr) : DarkroomAdjustmentLayer(kKind, engine) {}

protected:
    CIFilterRef makeFilter(double value) const override;
};

} // namespace halvane
