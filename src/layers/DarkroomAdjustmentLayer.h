#pragma once

#include <string>

#include "layers/DarkroomLayer.h"

namespace halvane {

// One classic adjustment: the one filter its kind declares (LayerKinds), fed
// with the slider value.
class DarkroomAdjustmentLayer : public DarkroomLayer {
public:
    LayerRecipe makeRecipe() const override;

protected:
    DarkroomAdjustmentLayer(int type, LayerEngine* engine) : DarkroomLayer(type, engine) {}
};

} // namespace halvane
