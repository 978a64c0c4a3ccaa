#include "layers/DarkroomLightLeakLayer.h"

#include <string>

namespace halvane {

std::shared_ptr<DarkroomLightLeakLayer> DarkroomLightLeakLayer::initWithLightLeak(int number, LayerEngine* engine) {
    auto layer = std::make_shared<DarkroomLightLeakLayer>(engine);
    layer->recreateFilterData(std::to_string(number));
    return layer;
}

} // namespace halvane
