#include "print/Development.h"

#include <cstdio>

#include "layers/LayerEngine.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/filters/CIContext.h"

namespace halvane {

namespace {

bool sizesTextureToPicture(int code) { return code == 10 || code == 11 || code == 14 || code == 16; }

BitmapRef renderWhole(const CIImageRef& image) {
    if (!image) return nullptr;
    auto context = CIContext::sharedContext();
    BitmapRef bitmap = context->createCGImage(image);
    CIContext::resetSharedContext();
    return bitmap;
}

} // namespace

PrintRef Development::updateCurrentPrintWithDataFromLayerEngine(LayerEngine& engine) {
    auto print = std::make_shared<Print>();
    CIImageRef full = engine.getFullNegative();
    if (full) {
        CIRect extent = full->extent();
        print->setWidth(int(extent.width));
        print->setHeight(int(extent.height));
    }
    print->setFinalImage(engine.getFinalImage());
    print->getLayerInformationArray() = engine.getAllLayersInformation();
    return print;
}

bool Development::printHasDateLayer(const Print& print) {
    for (const auto& record : print.getLayerInformationArray())
        if (record && record->getInt("layertype") == 15) return true;
    return false;
}

Development::Development(LayerEngine& engine, Options options) : engine_(engine), options_(std::move(options)) {}

Development::Development(LayerEngine& engine, PrintRef print, Options options)
    : engine_(engine), options_(std::move(options)), print_(std::move(print)) {}

void Development::prepare() {
    if (!print_) print_ = updateCurrentPrintWithDataFromLayerEngine(engine_);
    fullNegative_ = engine_.getFullNegative();
    if (options_.resetBeforeFirstStep && !print_->getLayerInformationArray().empty()) engine_.resetEverything();
    engine_.addFullNegativeToLayerEngine(fullNegative_);
    // With the stack empty this is the full negative itself.
    startPicture_ = engine_.getNegativeWithChangedCropSize();
}

BitmapRef Development::step(const BitmapRef& picture, size_t index) {
    const auto& records = print_->getLayerInformationArray();
    const bool hasLayers = !records.empty();

    Print one;
    LayerInformationRef record = records[index] ? records[index]->copy() : std::make_shared<LayerInformation>();
    // After a crop, textures and grain must be made at the cropped size.
    if (records[0] && records[0]->getInt("layertype") == 9 && sizesTextureToPicture(record->getInt("layertype")) &&
        picture)
        record->setImage("croppedimage", picture);
    one.getLayerInformationArray().push_back(record);

    engine_.createLayersFromPrint(one);
    CIImageRef input = index == 0 && !picture ? startPicture_ : CIImage::imageWithCGImage(picture);
    engine_.remakeTargetChainWithFilter(input);
    BitmapRef next = engine_.getFinalImage();
    if (hasLayers) engine_.resetEverything();

    if (hasLayers && options_.postProgress) {
        char text[32];
        std::snprintf(text, sizeof text, "%d_%d", int(index + 1), int(records.size()));
        NotificationCenter::defaultCenter().post("LayerEngineIsProcessingLayer", std::string(text));
    }
    if (index + 1 < records.size()) {
        engine_.resetEverything();
        engine_.addFullNegativeToLayerEngine(fullNegative_);
    }
    return next;
}

BitmapRef Development::finish(const BitmapRef& developedIn) {
    BitmapRef developed = developedIn;
    if (options_.restoreEngine) {
        // Put the editing state back: the same stack on the display negative.
        BitmapRef negative = renderWhole(fullNegative_);
        if (!print_->getLayerInformationArray().empty()) engine_.resetEverything();
        if (negative) engine_.addNegativeToLayerEngine(negative);
        engine_.createLayersFromPrint(*print_);
        engine_.remakeTargetChain();
    }

    if (developed && printHasDateLayer(*print_) && options_.dateText) {
        DarkroomViewGeometry view = options_.dateView
                                        ? *options_.dateView
                                        : DarkroomViewGeometry::forPicture(developed->width(), developed->height());
        if (BitmapRef stamped = DateStamp::stampDate(developed, *options_.dateText, view)) developed = stamped;
    }
    if (developed && options_.metadata) developed->setMetadata(options_.metadata);
    return developed;
}

BitmapRef Development::developNow() {
    prepare();
    const size_t count = print_->getLayerInformationArray().size();
    // An empty stack develops to the photograph itself.
    BitmapRef picture = count == 0 ? renderWhole(startPicture_) : nullptr;
    for (size_t i = 0; i < count; ++i) {
        picture = step(picture, i);
        if (!picture) break;
    }
    return finish(picture);
}

void Development::start(Finished finished) {
    prepare();
    if (print_->getLayerInformationArray().empty()) {
        BitmapRef picture = renderWhole(startPicture_);
        Dispatch::main([this, picture, finished] { finished(finish(picture)); });
        return;
    }
    scheduleStep(nullptr, 0, std::move(finished));
}

void Development::scheduleStep(BitmapRef picture, size_t index, Finished finished) {
    Dispatch::main([this, picture, index, finished] {
        BitmapRef next = step(picture, index);
        const bool more = index + 1 < print_->getLayerInformationArray().size() && next;
        Dispatch::after(options_.stepDelaySeconds, [this, next, index, more, finished] {
            if (more) scheduleStep(next, index + 1, finished);
            else finished(finish(next));
        });
    });
}

} // namespace halvane
