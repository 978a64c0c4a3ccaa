#include "layers/DarkroomExposureLayer.h"

namespace halvane {

const DarkroomAdjustmentLayer::Kind DarkroomExposureLayer::kKind = {
    kLayerExposure, "Exposure", "toolbar_exposure", -2.0, 2.0, 0.0, Format::ExposureValue, "LAYER_EXPOSURE"};

CIFilterRef DarkroomExposureLayer::makeFilter(double value) const {
    CIFilterRef filter = CIFilter::filterWithName("CIExposureAdjust");
    if (filter) filter->setValue(float(value), "inputEV");
    return filter;
}

} // namespace halvane
