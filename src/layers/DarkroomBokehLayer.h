#pragma once

#include <memory>

#include "layers/DarkroomTextureLayer.h"

namespace halvane {

// Lays out-of-focus light discs over the picture; textures "bokeh_%d.jpg", stored as JPEG.
class DarkroomBokehLayer : public DarkroomTextureLayer {
public:
    explicit DarkroomBokehLayer(LayerEngine* engine = nullptr) : DarkroomTextureLayer(kLayerBokeh, engine) {}
    // A layer showing texture `number`, sized to the engine's starting picture.
    static std::shared_ptr<DarkroomBokehLayer> initWithBokeh(int number, LayerEngine* engine = nullptr);

    int getBokehId() const { return getTextureId(); }
    void forceRecreateBokehImage() { forceRecreateTextureImage(); }
    BitmapRef getBokehImage() const { return getTextureImage(); }
};

} // namespace halvane
