#include "layers/DarkroomLayer.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "foundation/Util.h"
#include "layers/LayerEngine.h"
#include "layers/LayerKinds.h"
#include "platform/Localization.h"

namespace halvane {

DarkroomLayer::DarkroomLayer(LayerEngine* engine) : uuid_(Util::createUUID()), engine_(engine) {}

DarkroomLayer::DarkroomLayer(int type, LayerEngine* engine) : DarkroomLayer(engine) {
    kind_ = LayerKinds::find(type);
    layerType_ = type;
    if (!kind_) return;
    layerName_ = localized(kind_->displayName);
    filterValue_ = defaultFilterValue_ = tempFilterValue_ = kind_->value.defaultValue;
}

DarkroomLayer::~DarkroomLayer() = default;

double DarkroomLayer::getFilterMinValue() const { return kind_ ? kind_->value.minValue : 0.0; }

double DarkroomLayer::getFilterMaxValue() const { return kind_ ? kind_->value.maxValue : 1.0; }

std::string DarkroomLayer::getAnalyticsNameForLayer() const { return kind_ ? kind_->analyticsName : ""; }

LayerEngine& DarkroomLayer::getEngine() const { return engine_ ? *engine_ : LayerEngine::getInstance(); }

CIImageRef DarkroomLayer::createFilterChain(const CIImageRef& image) {
    if (cachedImage_) return cachedImage_;
    if (image) prepareForInput(image->extent());
    LayerRecipe recipe = makeRecipe();
    if (!recipe) return image;
    return createCachedImageFromImage(recipe(image));
}

void DarkroomLayer::prepareForInput(const CIRect&) {}

LayerRecipe DarkroomLayer::makeRecipe() const {
    throw std::logic_error("You must override createFilterChain: in a subclass");
}

void DarkroomLayer::adoptRenderedImage(const BitmapRef& pixels) {
    ++renderCount_;
    cachedImage_ = pixels ? CIImage::imageWithCGImage(pixels) : nullptr;
}

void DarkroomLayer::enterEditMode() {
    // A hidden layer coming back changes what every later layer receives.
    if (!visible_) {
        visible_ = true;
        invalidateFromHere();
    }
    edit_ = true;
    saveAllVariablesToTemp();
}

void DarkroomLayer::saveAllVariablesToTemp() {
    tempFilterValue_ = filterValue_;
    tempCachedImage_ = cachedImage_;
}

void DarkroomLayer::restoreAllVariablesFromTemp() {
    filterValue_ = tempFilterValue_;
    cachedImage_ = tempCachedImage_;
    ++cacheEpoch_;
}

void DarkroomLayer::setVisible(bool visible) {
    visible_ = visible;
    invalidateFromHere();
}

void DarkroomLayer::setFilterValue(double value) {
    filterValue_ = value;
    invalidateFromHere();
}

void DarkroomLayer::invalidateFromHere() { getEngine().invalidateCachedImageAndEveryOneAfterLayer(this); }

LayerInformationRef DarkroomLayer::getLayerInformation() {
    if (!layerInformation_) {
        layerInformation_ = std::make_shared<LayerInformation>();
        layerInformation_->setString("layerName", layerName_);
        layerInformation_->setNumber("layertype", layerType_);
        layerInformation_->setString("uuid", uuid_);
    }
    layerInformation_->setNumber("visible", visible_ ? 1.0 : 0.0);
    layerInformation_->setNumber("filtervalue", filterValue_);
    return layerInformation_;
}

void DarkroomLayer::setLayerInformation(const LayerInformationRef& information) {
    layerInformation_ = information;
    if (!information) return;
    visible_ = information->getBool("visible", visible_);
    layerType_ = information->getInt("layertype", layerType_);
    if (auto uuid = information->getString("uuid")) uuid_ = *uuid;
    filterValue_ = information->getDouble("filtervalue", filterValue_);
}

void DarkroomLayer::removeEverything() {
    if (layerInformation_) layerInformation_->keyvalues().clear();
    layerInformation_.reset();
    cachedImage_.reset();
    tempCachedImage_.reset();
    ++cacheEpoch_;
}

std::string DarkroomLayer::getFilterValueFormat() const {
    return kind_ ? LayerKinds::formatValue(kind_->format, filterValue_) : formatFixed(filterValue_, 2);
}

void DarkroomLayer::recreateFilterData(const std::string&) {}

CIImageRef DarkroomLayer::createCachedImageFromFilter(const CIFilterRef& filter) {
    return createCachedImageFromImage(filter ? filter->outputImage() : nullptr);
}

CIImageRef DarkroomLayer::createCachedImageFromImage(const CIImageRef& image) {
    cachedImage_.reset();
    if (!image) return nullptr;
    ++renderCount_;
    // Flatten: the next layer starts from pixels, not from this layer's graph.
    BitmapRef pixels = Util::getContext()->createCGImage(image, getEngine().getRenderControl());
    Util::resetCIContext();
    if (!pixels) return nullptr;
    cachedImage_ = CIImage::imageWithCGImage(pixels);
    return cachedImage_;
}

std::string DarkroomLayer::formatFixed(double value, int decimals) {
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return "";
    return std::string(buffer, result.ptr);
}

} // namespace halvane
