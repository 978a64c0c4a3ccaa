#include "layers/DarkroomVignetteLayer.h"

namespace halvane {

const DarkroomAdjustmentLayer::Kind DarkroomVignetteLayer::kKind = {
    kLayerVignette, "Vignette", "toolbar_vignette", 0.0, 2.0, 1.0, Format::Decimals2, "LAYER_VIGNETTE"};

CIFilterRef DarkroomVignetteLayer::makeFilter(double value) const {
    CIFilterRef filter = CIFilter::filterWithName("CIVignette");
    if (!filter) return nullptr;
    filter->setValue(float(value), "inputRadius");
    filter->setValue(0.75f, "inputIntensity");
    return filter;
}

} // namespace halvane
