#include "layers/DarkroomDustLayer.h"

#include <string>

namespace halvane {

const DarkroomTextureLayer::Kind DarkroomDustLayer::kKind = {kLayerDust, "Dust and scratch", "dustid", "dust_%d.jpg", "LAYER_DUST"};

std::shared_ptr<DarkroomDustLayer> DarkroomDustLayer::initWithDust(int number, LayerEngine* engine) {
    auto layer = std::make_shared<DarkroomDustLayer>(engine);
    layer->recreateFilterData(std::to_string(number));
    return layer;
}

} // namespace halvane
