#include "layers/DarkroomHightlightLayer.h"

namespace halvane {

const DarkroomAdjustmentLayer::Kind DarkroomHightlightLayer::kKind = {
    kLayerHighlight, "Highlight", "toolbar_highlight", 0.0, 1.0, 1.0, Format::Decimals1, "LAYER_HIGHLIGHT"};

CIFilterRef DarkroomHightlightLayer::makeFilter(double value) const {
    CIFilterRef filter = CIFilter::filterWithName("CIHighlightShadowAdjust");
    if (!filter) return nullptr;
    filter->setValue(float(value), "inputHighlightAmount");
    filter->setValue(0.0f, "inputShadowAmount");
    return filter;
}

} // namespace halvane
