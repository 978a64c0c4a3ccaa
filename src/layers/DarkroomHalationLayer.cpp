#include "layers/DarkroomHalationLayer.h"

#include "layers/Halation.h"

namespace halvane {

LayerRecipe DarkroomHalationLayer::makeRecipe() const {
    return [strength = filterValue_](const CIImageRef& picture) -> CIImageRef {
        if (!picture) return nullptr;
        // The halo reaches across the picture: it is made from the whole of
        // the pixels the layers before it made, when they are rendered.
        return CIImage::imageByDevelopingWhole(
            picture, [strength](const Bitmap& pixels) { return Halation::apply(pixels, strength); });
    };
}

} // namespace halvane
