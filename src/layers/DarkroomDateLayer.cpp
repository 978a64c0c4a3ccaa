#include "layers/DarkroomDateLayer.h"

namespace halvane {

DarkroomDateLayer::DarkroomDateLayer(LayerEngine* engine) : DarkroomLayer(kLayerDate, engine) {}

} // namespace halvane
