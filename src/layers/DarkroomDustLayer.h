#pragma once

#include <memory>

#include "layers/DarkroomTextureLayer.h"

namespace halvane {

// Lays dust and scratches on the film over the picture; textures "dust_%d.jpg", stored as JPEG.
class DarkroomDustLayer : public DarkroomTextureLayer {
public:
    explicit DarkroomDustLayer(LayerEngine* engine = nullptr) : DarkroomTextureLayer(kLayerDust, engine) {}
    // A layer showing texture `number`, sized to the engine's starting picture.
    static std::shared_ptr<DarkroomDustLayer> initWithDust(int number, LayerEngine* engine = nullptr);

    int getDustId() const { return getTextureId(); }
    void forceRecreateDustImage() { forceRecreateTextureImage(); }
    BitmapRef getDustImage() const { return getTextureImage(); }
};

} // namespace halvane
