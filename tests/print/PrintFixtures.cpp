/*
 * Builds prints the way the darkroom does: a layer engine over a blank 96 by 64 negative creates
 * the crop first, then each requested layer in order. The print then takes the engine's stored
 * layer records. The photograph is the same gradient the pixel tests use.
 */
#include "PrintFixtures.h"

#include "foundation/DarkroomGeometry.h"
#include "layers/DarkroomCropLayer.h"
#include "layers/LayerEngine.h"

namespace halvane::printtest {

PrintRef makePrint(const std::vector<LayerRequest>& layers, std::optional<CropRequest> crop) {
    LayerEngine planner;
    planner.setDisplayFitBox(DarkroomGeometry::defaultWindow().displayFitBox());
    planner.addNegativeWithoutFitting(Bitmap::create(96, 64));
    if (crop) {
        auto layer = std::dynamic_pointer_cast<DarkroomCropLayer>(planner.createOrReuseLayerOfType(kLayerCrop, ""));
        layer->setCropProcRect({crop->x, crop->y, crop->width, crop->height});
        layer->setAngle(crop->angle);
        layer->resetEveryTempVariable();
    }
    for (const LayerRequest& request : layers) {
        DarkroomLayerRef layer = planner.createOrReuseLayerOfType(request.type, request.data);
        // A layer without a value keeps the one it was created with.
        if (request.value) layer->setFilterValue(*request.value);
        layer->resetEveryTempVariable();
    }
    auto print = std::make_shared<Print>();
    print->getLayerInformationArray() = planner.getAllLayersInformation();
    return print;
}

// Needs width and height of at least 2, as each ramp divides by the size less one.
BitmapRef makePhoto(int width, int height) {
    auto photo = Bitmap::createUninitialized(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = photo->pixel(x, y);
            p[0] = uint8_t(x * 255 / (width - 1));
            p[1] = uint8_t(y * 255 / (height - 1));
            p[2] = uint8_t((x * 7 + y * 13) % 256);
            p[3] = 255;
        }
    return photo;
}

} // namespace halvane::printtest
