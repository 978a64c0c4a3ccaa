#include "layers/DarkroomBokehLayer.h"

#include <string>

namespace halvane {

std::shared_ptr<DarkroomBokehLayer> DarkroomBokehLayer::initWithBokeh(int number, LayerEngine* engine) {
    auto layer = std::make_shared<DarkroomBokehLayer>(engine);
    layer->recreateFilterData(std::to_string(number));
    return layer;
}

} // namespace halvane
