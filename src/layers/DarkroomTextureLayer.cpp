#include "layers/DarkroomTextureLayer.h"

#include <cstdio>

#include "foundation/ImageExtensions.h"
#include "foundation/Util.h"
#include "layers/LayerEngine.h"
#include "platform/Localization.h"
#include "platform/NumberText.h"
#include "platform/filters/CIFilter.h"

namespace halvane {

DarkroomTextureLayer::DarkroomTextureLayer(const Kind& kind, LayerEngine* engine) : DarkroomLayer(engine), kind_(kind) {
    layerName_ = localized(kind.displayName);
    layerType_ = kind.layerType;
    filterValue_ = defaultFilterValue_ = 1.0;
}

std::string DarkroomTextureLayer::resourceNameForTexture(int number) const {
    char name[128];
    std::snprintf(name, sizeof name, kind_.resourceFormat, number);
    return name;
}

BitmapRef DarkroomTextureLayer::loadTexture() {
    if (sourceTextureNumber_ != currentTexture_) {
        sourceTexture_ = Util::imageForDeviceWithName(resourceNameForTexture(currentTexture_));
        sourceTextureNumber_ = currentTexture_;
    }
    return sourceTexture_;
}

BitmapRef DarkroomTextureLayer::makeTextureImage(const BitmapRef& texture, int width, int height) {
    if (!texture || width <= 0 || height <= 0) return nullptr;
    // The textures are stored landscape; a portrait picture gets them upright.
    BitmapRef oriented = width < height ? imageRotatedByDegrees(texture, 90.0) : texture;
    return imageByScalingProportionallyToMinimumSize(oriented, PixelSize{double(width), double(height)});
}

void DarkroomTextureLayer::makeTextureAtSize(int width, int height) {
    textureImage_.reset();
    textureCIImage_.reset();
    // Number 0 is the picker's "Original": the picture without a texture.
    if (currentTexture_ == 0 || width <= 0 || height <= 0) return;
    textureImage_ = makeTextureImage(loadTexture(), width, height);
    textureCIImage_ = CIImage::imageWithCGImage(textureImage_);
}

void DarkroomTextureLayer::chooseTexture(int number) {
    currentTexture_ = number;
    invalidateFromHere();
    const CIRect extent = getEngine().getStartExtent();
    makeTextureAtSize(int(extent.width), int(extent.height));
}

void DarkroomTextureLayer::recreateFilterData(const std::string& data) { chooseTexture(leadingInt(data)); }

void DarkroomTextureLayer::forceRecreateTextureImage() { chooseTexture(currentTexture_); }

void DarkroomTextureLayer::prepareForInput(const CIRect& extent) {
    if (currentTexture_ == 0) return;
    // The texture must match the picture, or the blend would change its size.
    if (!textureImage_ || textureImage_->width() != int(extent.width) || textureImage_->height() != int(extent.height))
        makeTextureAtSize(int(extent.width), int(extent.height));
}

LayerRecipe DarkroomTextureLayer::makeRecipe() const {
    // "Original" passes the picture through.
    if (currentTexture_ == 0) return {};
    return [texture = textureCIImage_, source = sourceTexture_, v = filterValue_](const CIImageRef& picture) -> CIImageRef {
        if (!picture) return nullptr;
        const CIRect extent = picture->extent();
        CIImageRef sized = texture;
        if (!sized || sized->extent().width != extent.width || sized->extent().height != extent.height)
            sized = CIImage::imageWithCGImage(makeTextureImage(source, int(extent.width), int(extent.height)));
        CIFilterRef screen = CIFilter::filterWithName("CIScreenBlendMode");
        CIFilterRef strength = CIFilter::filterWithName("CIConstantColorGenerator");
        CIFilterRef blend = CIFilter::filterWithName("CIBlendWithMask");
        if (!screen || !strength || !blend) return nullptr;
        screen->setValue(picture, "inputImage");
        screen->setValue(sized, "inputBackgroundImage");
        strength->setValue(CIColor{v, v, v, 1.0}, "inputColor");
        blend->setValue(screen->outputImage(), "inputImage");
        blend->setValue(picture, "inputBackgroundImage");
        blend->setValue(strength->outputImage(), "inputMaskImage");
        return blend->outputImage();
    };
}

void DarkroomTextureLayer::saveAllVariablesToTemp() {
    DarkroomLayer::saveAllVariablesToTemp();
    // A cancelled pick must bring back the texture that matches the restored cache.
    tempTexture_ = currentTexture_;
    tempTextureImage_ = textureImage_;
    tempTextureCIImage_ = textureCIImage_;
}

void DarkroomTextureLayer::restoreAllVariablesFromTemp() {
    DarkroomLayer::restoreAllVariablesFromTemp();
    currentTexture_ = tempTexture_;
    textureImage_ = tempTextureImage_;
    textureCIImage_ = tempTextureCIImage_;
}

LayerInformationRef DarkroomTextureLayer::getLayerInformation() {
    LayerInformationRef info = DarkroomLayer::getLayerInformation();
    info->setNumber(kind_.recordKey, currentTexture_);
    return info;
}

void DarkroomTextureLayer::setLayerInformation(const LayerInformationRef& information) {
    DarkroomLayer::setLayerInformation(information);
    if (!information) return;
    currentTexture_ = information->getInt(kind_.recordKey, currentTexture_);
    // The export hands the already cropped picture along as the size reference.
    int width = 0, height = 0;
    if (BitmapRef cropped = information->getImage("croppedimage")) {
        width = cropped->width();
        height = cropped->height();
    } else {
        const CIRect extent = getEngine().getStartExtent();
        width = int(extent.width);
        height = int(extent.height);
    }
    makeTextureAtSize(width, height);
}

} // namespace halvane
