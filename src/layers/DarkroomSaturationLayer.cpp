#include "layers/DarkroomSaturationLayer.h"

namespace halvane {

const DarkroomAdjustmentLayer::Kind DarkroomSaturationLayer::kKind = {
    kLayerSaturation, "Saturation", "toolbar_saturation", 0.0, 1.0, 1.0, Format::Decimals2, "LAYER_SATURATION"};

CIFilterRef DarkroomSaturationLayer::makeFilter(double value) const {
    CIFilterRef filter = CIFilter::filterWithName("CIColorControls");
    if (filter) filter->setValue(float(value), "inputSaturation");
    return filter;
}

} // namespace halvane
