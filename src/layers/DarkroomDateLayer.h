#pragma once

#include "layers/DarkroomLayer.h"

namespace halvane {

// Marks that the date is stamped on the picture. It passes pictures through:
// the darkroom shows the stamp as a label and the export draws it.
class DarkroomDateLayer : public DarkroomLayer {
public:
    explicit DarkroomDateLayer(LayerEngine* engine = nullptr);

    // The stamp is drawn by the export; the picture passes through.
    LayerRecipe makeRecipe() const override { return {}; }
};

} // namespace halvane
