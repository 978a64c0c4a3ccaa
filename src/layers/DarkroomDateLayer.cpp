#include "layers/DarkroomDateLayer.h"

#include "platform/Localization.h"

namespace halvane {

DarkroomDateLayer::DarkroomDateLayer(LayerEngine* engine) : DarkroomLayer(engine) {
    layerName_ = localized("Date");
    layerType_ = kLayerDate;
    filterValue_ = defaultFilterValue_ = tempFilterValue_ = 0.0;
}

} // namespace halvane
