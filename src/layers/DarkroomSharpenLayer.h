#pragma once

#include "layers/DarkroomAdjustmentLayer.h"

namespace halvane {

// Luminance sharpening; a new layer already sharpens a little.
class DarkroomSharpenLayer : public DarkroomAdjustmentLayer {
public:
    static const Kind kKind;

    explicit DarkroomSharpenLayer(LayerEngine* engine = nullptr) : DarkroomAdjustmentLayer(kKind, engine) {}

protected:
    CIFilterRef makeFilter(double value) const override;
};

} // namespace halvane
