#include "layers/DarkroomAdjustmentLayer.h"

#include "layers/LayerKinds.h"

namespace halvane {

LayerRecipe DarkroomAdjustmentLayer::makeRecipe() const {
    // A filter object is not shared between threads: the recipe holds a fresh
    // one per run, set from the value as it is now (unclamped).
    const LayerKind* kind = getKind();
    CIFilterRef prototype = kind && kind->filter ? kind->filter(filterValue_) : nullptr;
    return [prototype](const CIImageRef& image) -> CIImageRef {
        if (!prototype || !image) return nullptr;
        CIFilterRef filter = prototype->copy();
        filter->setValue(image, "inputImage");
        return filter->outputImage();
    };
}

} // namespace halvane
