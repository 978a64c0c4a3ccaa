#pragma once

#include <memory>

#include "layers/DarkroomTextureLayer.h"

namespace halvane {

// Lays a stray light fogging the film over the picture; textures "light_leak_%d", stored as PNG.
class DarkroomLightLeakLayer : public DarkroomTextureLayer {
public:
    explicit DarkroomLightLeakLayer(LayerEngine* engine = nullptr) : DarkroomTextureLayer(kLayerLightLeak, engine) {}
    // A layer showing texture `number`, sized to the engine's starting picture.
    static std::shared_ptr<DarkroomLightLeakLayer> initWithLightLeak(int number, LayerEngine* engine = nullptr);

    int getLightLeakId() const { return getTextureId(); }
    void forceRecreateLightLeakImage() { forceRecreateTextureImage(); }
    BitmapRef getLightLeakImage() const { return getTextureImage(); }
};

} // namespace halvane
