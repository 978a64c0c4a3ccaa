#include "layers/DarkroomDustLayer.h"

#include <string>

namespace halvane {

std::shared_ptr<DarkroomDustLayer> DarkroomDustLayer::initWithDust(int number, LayerEngine* engine) {
    auto layer = std::make_shared<DarkroomDustLayer>(engine);
    layer->recreateFilterData(std::to_string(number));
    return layer;
}

} // namespace halvane
