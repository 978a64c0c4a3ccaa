#include "print/Development.h"

#include <cstdio>

#include "layers/DarkroomLayer.h"
#include "layers/LayerEngine.h"
#include "layers/LayerKinds.h"
#include "platform/CancelToken.h"
#include "platform/Dispatch.h"
#include "foundation/NotificationNames.h"
#include "platform/NotificationCenter.h"
#include "platform/Log.h"
#include "platform/filters/CIContext.h"
#include "print/DevelopmentBudget.h"

namespace halvane {

namespace {

bool sizesTextureToPicture(int code) {
    const LayerKind* kind = LayerKinds::find(code);
    return kind && kind->sizedToPicture;
}

bool isVisible(const LayerInformation& record) { return record.getBool("visible", true); }

} // namespace

PrintRef Development::updateCurrentPrintWithDataFromLayerEngine(LayerEngine& engine) {
    auto print = std::make_shared<Print>();
    CIImageRef full = engine.getFullNegative();
    if (full) {
        CIRect extent = full->extent();
        print->setWidth(int(extent.width));
        print->setHeight(int(extent.height));
    }
    if (full) print->setNegative(full->sourceBitmap());
    print->setFinalImage(engine.getFinalImage());
    print->getLayerInformationArray() = engine.getAllLayersInformation();
    return print;
}

bool Development::printHasDateLayer(const Print& print) {
    for (const auto& record : print.getLayerInformationArray())
        if (record && record->getInt("layertype") == kLayerDate && isVisible(*record)) return true;
    return false;
}

Development::Development(LayerEngine& engine, Options options) : engine_(engine), options_(std::move(options)) {
    control_.cancel = options_.cancel;
}

Development::Development(LayerEngine& engine, PrintRef print, Options options)
    : engine_(engine), options_(std::move(options)), print_(std::move(print)) {
    control_.cancel = options_.cancel;
}

Development::~Development() { alive_.cancel(); }

BitmapRef Development::renderWhole(const CIImageRef& image, bool cancellable) const {
    if (!image) return nullptr;
    auto context = CIContext::sharedContext();
    BitmapRef bitmap = context->createCGImage(image, cancellable ? &control_ : nullptr);
    CIContext::resetSharedContext();
    return bitmap;
}

void Development::prepare() {
    if (!print_) print_ = updateCurrentPrintWithDataFromLayerEngine(engine_);
    error_.clear();
    plan_.clear();
    // A hidden layer stays in the print but is not developed.
    for (const LayerInformationRef& record : print_->getLayerInformationArray())
        if (record && isVisible(*record)) plan_.push_back(record);
    engine_.setRenderControl(&control_);
    fullNegative_ = engine_.getFullNegative();
    if (options_.resetBeforeFirstStep && !print_->getLayerInformationArray().empty()) engine_.resetEverything();
    engine_.addFullNegativeToLayerEngine(fullNegative_);
    // With the stack empty this is the full negative itself.
    startPicture_ = engine_.getNegativeWithChangedCropSize();
}

void Development::noteMissingPicture(size_t index) {
    if (control_.cancelled()) return;
    const std::string name = plan_[index]->getString("layerName").value_or("");
    char text[512];
    std::snprintf(text, sizeof text, "The print could not be developed: layer %d of %d (%s) made no picture",
                  int(index + 1), int(plan_.size()), name.c_str());
    error_ = text;
    Log::message(error_);
}

BitmapRef Development::step(const BitmapRef& picture, size_t index) {
    Print one;
    LayerInformationRef record = plan_[index]->copy();
    // After a crop, textures and grain must be made at the cropped size.
    if (plan_[0]->getInt("layertype") == kLayerCrop && sizesTextureToPicture(record->getInt("layertype")) && picture)
        record->setImage("croppedimage", picture);
    one.getLayerInformationArray().push_back(record);

    engine_.createLayersFromPrint(one.getLayerInformationArray());
    if (options_.stepLayerMade && engine_.getNumberOfLayers() > 0) options_.stepLayerMade(engine_.getLayerAtPosition(0));
    CIImageRef input = index == 0 && !picture ? startPicture_ : CIImage::imageWithCGImage(picture);
    engine_.remakeTargetChainWithFilter(input);
    BitmapRef next = engine_.getFinalImage();
    engine_.resetEverything();

    if (options_.postProgress) {
        char text[32];
        std::snprintf(text, sizeof text, "%d_%d", int(index + 1), int(plan_.size()));
        NotificationCenter::defaultCenter().post(notification::LayerEngineIsProcessingLayer, std::string(text));
    }
    if (options_.progress) options_.progress(int(index + 1), int(plan_.size()));
    if (index + 1 < plan_.size()) engine_.addFullNegativeToLayerEngine(fullNegative_);
    return next;
}

BitmapRef Development::finish(const BitmapRef& developedIn) {
    BitmapRef developed = developedIn;
    engine_.setRenderControl(nullptr);
    if (options_.restoreEngine) {
        // Put the editing state back: the same stack on the display negative.
        // Even after a cancel: the darkroom must get its stack back.
        BitmapRef negative = fullNegative_ && fullNegative_->sourceBitmap() ? fullNegative_->sourceBitmap()
                                                                             : renderWhole(fullNegative_, false);
        if (!print_->getLayerInformationArray().empty()) engine_.resetEverything();
        if (negative) engine_.addNegativeToLayerEngine(negative);
        engine_.createLayersFromPrint(print_->getLayerInformationArray());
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

bool Development::fitsMemoryBudget() {
    if (!fullNegative_) return true;
    const CIRect extent = fullNegative_->extent();
    const std::string why = DevelopmentBudget::refusal(int64_t(extent.width), int64_t(extent.height));
    if (why.empty()) return true;
    error_ = "The print could not be developed: " + why;
    Log::message(error_);
    return false;
}

BitmapRef Development::developNow() {
    // Scaling textures to the photograph hears the cancel too.
    CancelToken::Scope scope(&options_.cancel);
    prepare();
    if (!fitsMemoryBudget()) return finish(nullptr);
    // Nothing to develop gives the photograph itself.
    BitmapRef picture = plan_.empty() ? renderWhole(startPicture_) : nullptr;
    for (size_t i = 0; i < plan_.size(); ++i) {
        if (control_.cancelled()) {
            picture = nullptr;
            break;
        }
        picture = step(picture, i);
        if (!picture) {
            noteMissingPicture(i);
            break;
        }
    }
    return finish(picture);
}

void Development::start(Finished finished) {
    prepare();
    if (!fitsMemoryBudget()) {
        Dispatch::main(alive_, [this, finished] { finished(finish(nullptr)); });
        return;
    }
    if (plan_.empty()) {
        BitmapRef picture = renderWhole(startPicture_);
        Dispatch::main(alive_, [this, picture, finished] { finished(finish(picture)); });
        return;
    }
    scheduleStep(nullptr, 0, std::move(finished));
}

void Development::scheduleStep(BitmapRef picture, size_t index, Finished finished) {
    Dispatch::main(alive_, [this, picture, index, finished] {
        BitmapRef next = control_.cancelled() ? nullptr : step(picture, index);
        if (!next) noteMissingPicture(index);
        const bool more = index + 1 < plan_.size() && next;
        Dispatch::after(options_.stepDelaySeconds, [this, alive = alive_, next, index, more, finished] {
            if (alive.isCancelled()) return;
            if (more) scheduleStep(next, index + 1, finished);
            else finished(finish(next));
        });
    });
}

} // namespace halvane
