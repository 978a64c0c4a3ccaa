#include "layers/DarkroomVibranceLayer.h"

namespace halvane {

const DarkroomAdjustmentLayer::Kind DarkroomVibranceLayer::kKind = {
    kLayerVibrance, "Vibrance", "", 0.0, 100.0, 0.0, Format::TruncatedInteger, "LAYER_VIBRANCE"};

CIFilterRef DarkroomVibranceLayer::makeFilter(double value) const {
    CIFilterRef filter = CIFilter::filterWithName("CIVibrance");
    if (filter) filter->setValue(float(value), "inputAmount");
    return filter;
}

} // namespace halvane
