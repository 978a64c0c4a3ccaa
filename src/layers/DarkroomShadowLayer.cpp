#include "layers/DarkroomShadowLayer.h"

namespace halvane {

const DarkroomAdjustmentLayer::Kind DarkroomShadowLayer::kKind = {
    kLayerShadow, "Shadow", "toolbar_shaddow", 0.0, 1.0, 0.0, Format::Decimals1, "LAYER_SHADOW"};

CIFilterRef DarkroomShadowLayer::makeFilter(double value) const {
    CIFilterRef filter = CIFilter::filterWithName("CIHighlightShadowAdjust");
    if (!filter) return nullptr;
    filter->setValue(1.0f, "inputHighlightAmount");
    filter->setValue(float(value), "inputShadowAmount");
    return filter;
}

} // namespace halvane
