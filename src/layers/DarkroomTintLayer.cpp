#include "layers/DarkroomTintLayer.h"

#include "platform/filters/CIVector.h"

namespace halvane {

const DarkroomAdjustmentLayer::Kind DarkroomTintLayer::kKind = {
    kLayerTint, "Tint", "", -90.0, 90.0, 0.0, Format::Decimals2, "LAYER_TINT"};

CIFilterRef DarkroomTintLayer::makeFilter(double value) const {
    CIFilterRef filter = CIFilter::filterWithName("CITemperatureAndTint");
    if (filter) filter->setValue(CIVector::vectorWithX(6500.0, value), "inputNeutral");
    return filter;
}

} // namespace halvane
