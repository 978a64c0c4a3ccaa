#pragma once

#include "layers/DarkroomLayer.h"

namespace halvane {

// The red glow of bright lights on film without an anti-halation backing
// (Halation), at the slider's strength.
class DarkroomHalationLayer : public DarkroomLayer {
public:
    explicit DarkroomHalationLayer(LayerEngine* engine = nullptr) : DarkroomLayer(kLayerHalation, engine) {}

    LayerRecipe makeRecipe() const override;
};

} // namespace halvane
