#pragma once

#include "layers/DarkroomAdjustmentLayer.h"

namespace halvane {

// White balance: the value is the source's colour temperature in kelvin,
// the target stays at the filter's 6500 K.
class DarkroomTemperatureLayer : public DarkroomAdjustmentLayer {
public:
    static const Kind kKind;

    explicit DarkroomTemperatureLayer(LayerEngine* engine = nullptr) : DarkroomAdjustmentLayer(kKind, engine) {}

protected:
    CIFilterRef makeFilter(double value) const override;
};

} // namespace halvane
