#include "layers/DarkroomContrastLayer.h"

namespace halvane {

const DarkroomAdjustmentLayer::Kind DarkroomContrastLayer::kKind = {
    kLayerContrast, "Contrast", "toolbar_contrast", 0.0, 2.0, 1.0, Format::Decimals2, "LAYER_CONTRAST"};

CIFilterRef DarkroomContrastLayer::makeFilter(double value) const {
    CIFilterRef filter = CIFilter::filterWithName("CIColorControls");
    if (filter) filter->setValue(float(value), "inputContrast");
    return filter;
}

} // namespace halvane
