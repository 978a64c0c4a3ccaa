#pragma once

#include "layers/DarkroomAdjustmentLayer.h"

namespace halvane {

// Exposure in stops: the picture's values times 2^value.
class DarkroomExposureLayer : public DarkroomAdjustmentLayer {
public:
    static const Kind kKind;

    explicit DarkroomExposureLayer(LayerEngine* engine = nullptr) : DarkroomAdjustmentLayer(kKind, engine) {}

protected:
    CIFilterRef makeFilter(double value) const override;
};

} // namespace halvane
