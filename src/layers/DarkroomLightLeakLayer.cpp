#include "layers/DarkroomLightLeakLayer.h"

#include <string>

namespace halvane {

const DarkroomTextureLayer::Kind DarkroomLightLeakLayer::kKind = {kLayerLightLeak, "Light Leak", "lightleakid", "light_leak_%d", "LAYER_LIGHT_LEAK"};

std::shared_ptr<DarkroomLightLeakLayer> DarkroomLightLeakLayer::initWithLightLeak(int number, LayerEngine* engine) {
    auto layer = std::make_shared<DarkroomLightLeakLayer>(engine);
    layer->recreateFilterData(std::to_string(number));
    return layer;
}

} // namespace halvane
