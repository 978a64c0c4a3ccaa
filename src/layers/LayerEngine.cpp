#include "layers/LayerEngine.h"

#include <algorithm>

#include "foundation/ImageExtensions.h"
#include "layers/DarkroomBokehLayer.h"
#include "layers/DarkroomContrastLayer.h"
#include "layers/DarkroomCropLayer.h"
#include "layers/DarkroomDateLayer.h"
#include "layers/DarkroomDustLayer.h"
#include "layers/DarkroomExposureLayer.h"
#include "layers/DarkroomFilmLayer.h"
#include "layers/DarkroomHightlightLayer.h"
#include "layers/DarkroomLightLeakLayer.h"
#include "layers/DarkroomSaturationLayer.h"
#include "layers/DarkroomShadowLayer.h"
#include "layers/DarkroomSharpenLayer.h"
#include "layers/DarkroomTemperatureLayer.h"
#include "layers/DarkroomTintLayer.h"
#include "layers/DarkroomVibranceLayer.h"
#include "layers/DarkroomVignetteLayer.h"
#include "platform/Log.h"
#include "platform/NumberText.h"
#include "print/Print.h"

namespace halvane {

LayerEngine::LayerEngine() = default;

LayerEngine::~LayerEngine() {
    // Layers that outlive the engine must not reach back into it.
    for (const DarkroomLayerRef& layer : layers_) layer->setEngine(nullptr);
}

LayerEngine& LayerEngine::getInstance() {
    static LayerEngine instance;
    return instance;
}

// ---- display fit box ----------------------------------------------------------

LayerEngine::Size LayerEngine::displayFitBoxForScreen(double filmToolbarHeight) {
    const double inset = Util::adjustForiPhoneX();
    return {Util::getScreenWidth(), Util::getScreenHeight() - inset - (inset + 60.0 + 10.0 + filmToolbarHeight)};
}

void LayerEngine::setDisplayFitBox(Size box) {
    fitBoxProvider_ = [box] { return box; };
}

LayerEngine::Size LayerEngine::getDisplayFitBox() const {
    return fitBoxProvider_ ? fitBoxProvider_() : displayFitBoxForScreen(filmToolbarHeight_);
}

BitmapRef LayerEngine::fitIntoDisplayFitBox(const BitmapRef& picture) const {
    if (!picture) return nullptr;
    const Size fitted = Util::getSizeThatFitsInCGSize({double(picture->width()), double(picture->height())},
                                                       getDisplayFitBox());
    if (!(fitted.width > 0 && fitted.height > 0)) {
        Log::message("The picture does not fit the display: the display fit box is empty");
        return nullptr;
    }
    return imageWithImage(picture, PixelSize{fitted.width, fitted.height}, Util::getScreenScale());
}

// ---- negative -------------------------------------------------------------------

void LayerEngine::addNegativeToLayerEngine(const BitmapRef& photograph) {
    cropMemo_ = {};
    fullNegativeImage_ = CIImage::imageWithCGImage(photograph);
    negativeImage_ = CIImage::imageWithCGImage(fitIntoDisplayFitBox(photograph));
}

void LayerEngine::addNegativeWithoutFitting(const BitmapRef& photograph) {
    cropMemo_ = {};
    fullNegativeImage_ = CIImage::imageWithCGImage(photograph);
    negativeImage_ = fullNegativeImage_;
}

void LayerEngine::addFullNegativeToLayerEngine(const CIImageRef& image) { negativeImage_ = image; }

std::shared_ptr<DarkroomCropLayer> LayerEngine::getCropLayer() const {
    for (const DarkroomLayerRef& layer : layers_)
        if (auto crop = std::dynamic_pointer_cast<DarkroomCropLayer>(layer)) return crop;
    return nullptr;
}

CIImageRef LayerEngine::getNegativeWithChangedCropSize() {
    std::shared_ptr<DarkroomCropLayer> crop = getCropLayer();
    if (!crop || !crop->getVisible() || !fullNegativeImage_) return negativeImage_;

    // Every layer asks for the starting picture, and each answer would cost a
    // full-resolution render; the answer only changes with these inputs.
    const CropRect rect = crop->getCropProcRect();
    const Size box = getDisplayFitBox();
    const double scale = Util::getScreenScale();
    CropMemo& m = cropMemo_;
    if (m.image && m.fullNegative.lock() == fullNegativeImage_ && m.x == rect.x && m.y == rect.y &&
        m.width == rect.width && m.height == rect.height && m.angle == crop->getAngle() && m.box == box &&
        m.scale == scale)
        return m.image;

    CIImageRef cropped = DarkroomCropLayer::straightenAndCrop(fullNegativeImage_, rect, crop->getAngle());
    BitmapRef pixels = Util::getContext()->createCGImage(cropped);
    Util::resetCIContext();
    CIImageRef result = CIImage::imageWithCGImage(fitIntoDisplayFitBox(pixels));
    m = {fullNegativeImage_, rect.x, rect.y, rect.width, rect.height, crop->getAngle(), box, scale, result};
    return result;
}

// ---- stack ------------------------------------------------------------------------

int LayerEngine::indexOf(const DarkroomLayer* layer) const {
    for (size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i].get() == layer) return int(i);
    return -1;
}

DarkroomLayerRef LayerEngine::lastLayerOfType(int code) const {
    for (auto it = layers_.rbegin(); it != layers_.rend(); ++it)
        if ((*it)->getLayerType() == code) return *it;
    return nullptr;
}

void LayerEngine::addLayer(const DarkroomLayerRef& layer) {
    if (!layer || indexOf(layer.get()) >= 0) return;
    layer->setEngine(this);
    if (std::dynamic_pointer_cast<DarkroomCropLayer>(layer)) {
        layers_.insert(layers_.begin(), layer);
    } else if (std::dynamic_pointer_cast<DarkroomLightLeakLayer>(layer)) {
        const bool afterCrop = !layers_.empty() && std::dynamic_pointer_cast<DarkroomCropLayer>(layers_.front());
        layers_.insert(layers_.begin() + (afterCrop ? 1 : 0), layer);
        invalidateCachedImageAndEveryOneAfterLayer(layer.get());
    } else {
        layers_.push_back(layer);
    }
}

void LayerEngine::deleteLayer(const DarkroomLayerRef& layer) {
    const int index = layer ? indexOf(layer.get()) : -1;
    if (index < 0) return;
    invalidateFromPosition(index);
    layer->removeEverything();
    layers_.erase(layers_.begin() + index);
    // The working layer is always one of the stack.
    if (workingLayer_ == layer) workingLayer_.reset();
    remakeTargetChain();
}

void LayerEngine::deleteDateLayer() {
    for (const DarkroomLayerRef& layer : layers_)
        if (layer->getLayerType() == kLayerDate) {
            deleteLayer(DarkroomLayerRef(layer));
            return;
        }
}

bool LayerEngine::doesDateLayerExist() const {
    return std::any_of(layers_.begin(), layers_.end(),
                       [](const DarkroomLayerRef& layer) { return layer->getLayerType() == kLayerDate; });
}

DarkroomLayerRef LayerEngine::getLayerAtPosition(int index) const {
    if (index < 0 || index >= int(layers_.size())) {
        Log::format("No layer at position %d of %d", index, int(layers_.size()));
        return nullptr;
    }
    return layers_[size_t(index)];
}

std::vector<DarkroomLayerRef> LayerEngine::getAllVisibleLayers() const {
    std::vector<DarkroomLayerRef> visible;
    for (const DarkroomLayerRef& layer : layers_)
        if (layer->getVisible()) visible.push_back(layer);
    return visible;
}

std::vector<LayerInformationRef> LayerEngine::getAllLayersInformation() const {
    std::vector<LayerInformationRef> records;
    records.reserve(layers_.size());
    for (const DarkroomLayerRef& layer : layers_) records.push_back(layer->getLayerInformation());
    return records;
}

void LayerEngine::setVisibility(bool visible, const DarkroomLayerRef& layer) {
    if (!layer) return;
    layer->setVisible(visible);
    remakeTargetChain();
}

DarkroomLayerRef LayerEngine::createLayerOfType(int code) {
    switch (code) {
    case kLayerExposure: return std::make_shared<DarkroomExposureLayer>(this);
    case kLayerContrast: return std::make_shared<DarkroomContrastLayer>(this);
    case kLayerVibrance: return std::make_shared<DarkroomVibranceLayer>(this);
    case kLayerSaturation: return std::make_shared<DarkroomSaturationLayer>(this);
    case kLayerSharpen: return std::make_shared<DarkroomSharpenLayer>(this);
    case kLayerTemperature: return std::make_shared<DarkroomTemperatureLayer>(this);
    case kLayerTint: return std::make_shared<DarkroomTintLayer>(this);
    case kLayerVignette: return std::make_shared<DarkroomVignetteLayer>(this);
    case kLayerCrop: return std::make_shared<DarkroomCropLayer>(this);
    case kLayerFilm: return std::make_shared<DarkroomFilmLayer>(this);
    case kLayerLightLeak: return std::make_shared<DarkroomLightLeakLayer>(this);
    case kLayerHighlight: return std::make_shared<DarkroomHightlightLayer>(this);
    case kLayerShadow: return std::make_shared<DarkroomShadowLayer>(this);
    case kLayerDust: return std::make_shared<DarkroomDustLayer>(this);
    case kLayerDate: return std::make_shared<DarkroomDateLayer>(this);
    case kLayerBokeh: return std::make_shared<DarkroomBokehLayer>(this);
    default: return nullptr;
    }
}

void LayerEngine::createLayersFromPrint(const Print& print) {
    for (const LayerInformationRef& record : print.getLayerInformationArray()) {
        if (!record) continue;
        const int code = record->getInt("layertype");
        DarkroomLayerRef layer = createLayerOfType(code);
        if (!layer) {
            Log::format("Skipping a stored layer of unknown type %d", code);
            continue;
        }
        layer->setLayerInformation(record);
        // Stored order is kept exactly: no insertion rule.
        layers_.push_back(layer);
    }
}

void LayerEngine::resetEverything() {
    for (const DarkroomLayerRef& layer : layers_) layer->resetEveryTempVariable();
    layers_.clear();
    negativeImage_.reset();
    workingLayer_.reset();
    cropMemo_ = {};
    if (auto view = imageView_.lock()) view->setImage(nullptr);
}

// ---- working layer ------------------------------------------------------------------

DarkroomLayerRef LayerEngine::createOrReuseLayerOfType(int code, const std::string& filterData) {
    std::vector<DarkroomLayerRef> existing;
    for (const DarkroomLayerRef& layer : layers_)
        if (layer->getLayerType() == code) existing.push_back(layer);
    if (!existing.empty()) {
        for (const DarkroomLayerRef& layer : existing) {
            layer->enterEditMode();
            layer->recreateFilterData(filterData);
        }
        workingLayer_ = existing.back();
        return workingLayer_;
    }

    DarkroomLayerRef layer;
    switch (code) {
    case kLayerFilm: layer = DarkroomFilmLayer::initWithFilm(leadingInt(filterData), this); break;
    case kLayerLightLeak: layer = DarkroomLightLeakLayer::initWithLightLeak(leadingInt(filterData), this); break;
    case kLayerDust: layer = DarkroomDustLayer::initWithDust(leadingInt(filterData), this); break;
    case kLayerBokeh: layer = DarkroomBokehLayer::initWithBokeh(leadingInt(filterData), this); break;
    default: layer = createLayerOfType(code); break;
    }
    if (!layer) {
        Log::format("No layer kind has the code %d", code);
        return nullptr;
    }
    // A picked texture is in edit mode at once, so its slider can cancel back to it.
    if (code == kLayerLightLeak || code == kLayerDust || code == kLayerBokeh) layer->enterEditMode();
    addLayer(layer);
    workingLayer_ = layer;
    return layer;
}

void LayerEngine::setWorkingLayer(const DarkroomLayerRef& layer) {
    workingLayer_ = layer;
    addLayer(layer);
}

void LayerEngine::setLightLeakAsCurrentLayer() {
    if (DarkroomLayerRef layer = lastLayerOfType(kLayerLightLeak)) workingLayer_ = layer;
}

void LayerEngine::setBokehAsCurrentLayer() {
    if (DarkroomLayerRef layer = lastLayerOfType(kLayerBokeh)) workingLayer_ = layer;
}

void LayerEngine::setDustAsCurrentLayer() {
    if (DarkroomLayerRef layer = lastLayerOfType(kLayerDust)) workingLayer_ = layer;
}

void LayerEngine::setFilmAsCurrentLayer() {
    if (DarkroomLayerRef layer = lastLayerOfType(kLayerFilm)) workingLayer_ = layer;
}

void LayerEngine::cancelAnyChangesInCurrentEditingLayer() {
    DarkroomLayerRef layer = workingLayer_;
    if (!layer) return;
    if (layer->isEditMode()) {
        layer->restoreAllVariablesFromTemp();
        // The layer's own cache is back; the layers after it were rendered
        // from the cancelled state and must render again.
        const int index = indexOf(layer.get());
        if (index >= 0) invalidateFromPosition(index + 1);
        remakeTargetChain();
    } else {
        deleteLayer(layer);
    }
    workingLayer_.reset();
}

void LayerEngine::useAnyChangesInCurrentEditingLayer() {
    DarkroomLayerRef layer = workingLayer_;
    if (!layer) return;
    layer->resetEveryTempVariable();
    workingLayer_.reset();
    remakeTargetChain();
}

// ---- chain and output ------------------------------------------------------------------

void LayerEngine::invalidateFromPosition(int index) {
    for (size_t i = size_t(std::max(index, 0)); i < layers_.size(); ++i) layers_[i]->removeCachedImage();
}

void LayerEngine::invalidateCachedImageAndEveryOneAfterLayer(const DarkroomLayer* layer) {
    const int index = indexOf(layer);
    if (index >= 0) invalidateFromPosition(index);
}

void LayerEngine::remakeTargetChain() {
    CIImageRef image = getNegativeWithChangedCropSize();
    for (const DarkroomLayerRef& layer : layers_) {
        // The crop acts on the starting picture.
        if (!layer->getVisible() || std::dynamic_pointer_cast<DarkroomCropLayer>(layer)) continue;
        image = layer->createFilterChain(image);
    }
    endFilter_ = image;
    processImage();
}

void LayerEngine::remakeTargetChainWithFilter(const CIImageRef& image) {
    endFilter_ = layers_.empty() ? image : layers_.back()->createFilterChain(image);
}

void LayerEngine::showTemporarilyOriginalImage() {
    endFilter_ = negativeImage_;
    processImage();
}

void LayerEngine::processImage() {
    if (auto view = imageView_.lock()) view->setImage(endFilter_);
    Util::resetCIContext();
}

BitmapRef LayerEngine::getFinalImage() {
    if (!endFilter_) return nullptr;
    // A layer's output is already pixels; a full-resolution copy of them
    // would cost time and a picture's worth of memory.
    if (const BitmapRef& pixels = endFilter_->sourceBitmap()) return pixels;
    BitmapRef picture = Util::getContext()->createCGImage(endFilter_);
    Util::resetCIContext();
    return picture;
}

LayerEngine::Size LayerEngine::getFinalImageSize() const {
    const CIImageRef& image = endFilter_ ? endFilter_ : negativeImage_;
    if (!image) return {};
    const CIRect extent = image->extent();
    return {extent.width, extent.height};
}

void LayerEngine::forceRecreateGrainImageInCurrentFilm() {
    const std::vector<DarkroomLayerRef> layers = layers_;
    for (const DarkroomLayerRef& layer : layers) {
        if (auto film = std::dynamic_pointer_cast<DarkroomFilmLayer>(layer)) film->forceRecreateGrainImage();
        else if (auto texture = std::dynamic_pointer_cast<DarkroomTextureLayer>(layer)) texture->forceRecreateTextureImage();
    }
}

} // namespace halvane
