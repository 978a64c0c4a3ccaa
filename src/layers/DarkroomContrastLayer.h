#pragma once

#include "layers/DarkroomAdjustmentLayer.h"

namespace halvane {

// Contrast about the middle grey; saturation and brightness stay neutral.
class DarkroomContrastLayer : public DarkroomAdjustmentLayer {
public:
    static const Kind kKind;

    explicit DarkroomContrastLayer(LayerEngine* engine = nullptr) : DarkroomAdjustmentLayer(kKind, engine) {}

protected:
    CIFilterRef makeFilter(double value) const override;
};

} // namespace halvane
