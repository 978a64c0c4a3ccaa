#include "layers/DarkroomSharpenLayer.h"

namespace halvane {

const DarkroomAdjustmentLayer::Kind DarkroomSharpenLayer::kKind = {
    kLayerSharpen, "Sharpen", "toolbar_sharpen", 0.0, 1.0, 0.4, Format::Decimals2, "LAYER_SHARPEN"};

CIFilterRef DarkroomSharpenLayer::makeFilter(double value) const {
    CIFilterRef filter = CIFilter::filterWithName("CISharpenLuminance");
    if (filter) filter->setValue(float(value), "inputSharpness");
    return filter;
}

} // namespace halvane
