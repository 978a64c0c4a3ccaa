#include "layers/DarkroomTemperatureLayer.h"

#include "platform/filters/CIVector.h"

namespace halvane {

const DarkroomAdjustmentLayer::Kind DarkroomTemperatureLayer::kKind = {
    kLayerTemperature, "Temperature", "", 2000.0, 9500.0, 6500.0, Format::Decimals2, "LAYER_TEMPERATURE"};

CIFilterRef DarkroomTemperatureLayer::makeFilter(double value) const {
    CIFilterRef filter = CIFilter::filterWithName("CITemperatureAndTint");
    if (filter) filter->setValue(CIVector::vectorWithX(value, 0.0), "inputNeutral");
    return filter;
}

} // namespace halvane
