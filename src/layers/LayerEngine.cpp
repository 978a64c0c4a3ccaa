/*
 * Keeps an ordered stack of darkroom layers over one photograph, holding it both at full
 * resolution and fitted to the display fit box, and hands the stack's result to a weakly held
 * picture view. The stack starts from the display negative or, when a visible crop layer exists,
 * from the straightened and cropped full negative, fitted and memoised in cropMemo_ while its
 * inputs stay the same. remakeTargetChain either chains the visible non-crop layers in place and
 * shows endFilter_ through processImage, or, with a renderer, builds a RenderPlan, submits it, and
 * later takes the result back in acceptRenderResult. Only the newest render generation is shown.
 * Whenever earlier contents of the stack change, each layer's cache is dropped from that position
 * onward.
 */
#include "layers/LayerEngine.h"

#include <algorithm>
#include <cassert>

#include "foundation/DarkroomGeometry.h"
#include "foundation/ImageExtensions.h"
#include "layers/DarkroomCropLayer.h"
#include "layers/DarkroomFilmLayer.h"
#include "layers/DarkroomRenderer.h"
#include "layers/DarkroomTextureLayer.h"
#include "layers/LayerKinds.h"
#include "platform/Log.h"
#include "platform/NumberText.h"

namespace halvane {

LayerEngine::LayerEngine() = default;

// Does nothing in release builds; owner_ is set when the engine is constructed, so the
// constructing thread is the owner.
void LayerEngine::checkThread() const {
#ifndef NDEBUG
    assert(std::this_thread::get_id() == owner_ && "a layer engine is used only on the thread that made it");
#endif
}

// Cancelling first stops pending work. Callbacks that still arrive lock alive_ through a weak
// pointer, and that lock fails once alive_ is destroyed with the engine.
LayerEngine::~LayerEngine() {
    if (renderer_) renderer_->cancel();
    // Layers that outlive the engine must not reach back into it.
    for (const DarkroomLayerRef& layer : layers_) layer->setEngine(nullptr);
}

// Made on the first call; the calling thread becomes its owner for checkThread.
LayerEngine& LayerEngine::getInstance() {
    static LayerEngine instance;
    return instance;
}

// ---- display fit box ----------------------------------------------------------

LayerEngine::Size LayerEngine::displayFitBoxForScreen(double filmToolbarHeight) {
    return DarkroomGeometry::current(filmToolbarHeight).displayFitBox();
}

void LayerEngine::setDisplayFitBox(Size box) {
    // Replaces any earlier provider; the box is captured by value, so it stays fixed until another
    // box or provider is set.
    fitBoxProvider_ = [box] { return box; };
}

LayerEngine::Size LayerEngine::getDisplayFitBox() const {
    // A provider, when set, always wins; otherwise the box follows the screen model with the last
    // toolbar height given.
    return fitBoxProvider_ ? fitBoxProvider_() : displayFitBoxForScreen(filmToolbarHeight_);
}

BitmapRef LayerEngine::fitIntoDisplayFitBox(const BitmapRef& picture) const {
    return fitIntoBox(picture, getDisplayFitBox(), Util::getScreenScale());
}

// Reads no engine state, which is what lets makeRenderPlan's start closure call it on the
// renderer's side. Returns nothing for no picture or for a fit with a zero side.
BitmapRef LayerEngine::fitIntoBox(const BitmapRef& picture, Size box, double scale) {
    if (!picture) return nullptr;
    const Size fitted = Util::getSizeThatFitsInCGSize({double(picture->width()), double(picture->height())}, box);
    if (!(fitted.width > 0 && fitted.height > 0)) {
        Log::message("The picture does not fit the display: the display fit box is empty");
        return nullptr;
    }
    return imageWithImage(picture, PixelSize{fitted.width, fitted.height}, scale);
}

// Mirrors fitIntoBox without making pixels: fitted points times the screen scale, made whole by
// canvasExtent. For example, a fit of 300 x 200 points at scale 2 goes in as 600 x 400.
CIRect LayerEngine::displayExtentForPixels(double width, double height) const {
    // The size fitIntoDisplayFitBox gives a picture of this size.
    const Size fitted = Util::getSizeThatFitsInCGSize({width, height}, getDisplayFitBox());
    const double scale = Util::getScreenScale();
    const int w = canvasExtent(fitted.width * scale), h = canvasExtent(fitted.height * scale);
    if (w == 0 || h == 0) return {};
    return CIRect::make(0, 0, w, h);
}

// ---- negative -------------------------------------------------------------------

void LayerEngine::addNegativeToLayerEngine(const BitmapRef& photograph) {
    checkThread();
    // A new photograph makes any cropped start from the old one useless; clearing the memo also
    // releases that picture.
    cropMemo_ = {};
    fullNegativeImage_ = CIImage::imageWithCGImage(photograph);
    negativeImage_ = CIImage::imageWithCGImage(fitIntoDisplayFitBox(photograph));
}

void LayerEngine::addNegativeToLayerEngine(const BitmapRef& photograph, const BitmapRef& fitted) {
    checkThread();
    // The worker's picture is used only if its size in whole pixels equals what
    // displayExtentForPixels gives now; otherwise it is fitted again here.
    if (!fitted || !photograph) return addNegativeToLayerEngine(photograph);
    const CIRect want = displayExtentForPixels(photograph->width(), photograph->height());
    if (int(want.width) != fitted->width() || int(want.height) != fitted->height())
        return addNegativeToLayerEngine(photograph);
    cropMemo_ = {};
    fullNegativeImage_ = CIImage::imageWithCGImage(photograph);
    negativeImage_ = CIImage::imageWithCGImage(fitted);
}

bool LayerEngine::fitsDisplay(const BitmapRef& photograph, const BitmapRef& fitted) const {
    if (!photograph || !fitted) return false;
    const CIRect want = displayExtentForPixels(photograph->width(), photograph->height());
    return int(want.width) == fitted->width() && int(want.height) == fitted->height();
}

// Skips the thread check; both negatives are the same image, so a crop is cut from and shown at
// full size.
void LayerEngine::addNegativeWithoutFitting(const BitmapRef& photograph) {
    cropMemo_ = {};
    fullNegativeImage_ = CIImage::imageWithCGImage(photograph);
    negativeImage_ = fullNegativeImage_;
}

// Only the display negative changes. With a visible crop, the start is still cut from
// fullNegativeImage_, because getNegativeWithChangedCropSize returns negativeImage_ only without a
// crop.
void LayerEngine::addFullNegativeToLayerEngine(const CIImageRef& image) { negativeImage_ = image; }

std::shared_ptr<DarkroomCropLayer> LayerEngine::getCropLayer() const {
    // The first crop in stack order, visible or not.
    for (const DarkroomLayerRef& layer : layers_)
        if (auto crop = std::dynamic_pointer_cast<DarkroomCropLayer>(layer)) return crop;
    return nullptr;
}

bool LayerEngine::CropMemo::sameInputs(const CropMemo& o) const {
    // A memo whose photograph is gone never matches. Doubles are compared exactly, so any change
    // to the crop, angle, box or scale misses.
    const auto full = fullNegative.lock();
    return full && full == o.fullNegative.lock() && x == o.x && y == o.y && width == o.width &&
           height == o.height && angle == o.angle && box == o.box && scale == o.scale;
}

// Box and scale are captured here so that a plan carries the values current when it was made;
// image stays null.
std::optional<LayerEngine::CropMemo> LayerEngine::currentCropInputs() const {
    std::shared_ptr<DarkroomCropLayer> crop = getCropLayer();
    if (!crop || !crop->getVisible() || !fullNegativeImage_) return std::nullopt;
    const CropRect rect = crop->getCropProcRect();
    return CropMemo{fullNegativeImage_, rect.x,           rect.y, rect.width, rect.height, crop->getAngle(),
                    getDisplayFitBox(), Util::getScreenScale(), nullptr};
}

CIImageRef LayerEngine::getNegativeWithChangedCropSize() {
    checkThread();
    // Every layer asks for the starting picture, and each answer would cost a
    // full-resolution render; the answer only changes with these inputs.
    std::optional<CropMemo> inputs = currentCropInputs();
    // Without a visible crop or a full negative, the display negative is the start as it is.
    if (!inputs) return negativeImage_;
    if (cropMemo_.image && cropMemo_.sameInputs(*inputs)) return cropMemo_.image;

    CIImageRef cropped = DarkroomCropLayer::straightenAndCrop(fullNegativeImage_, {inputs->x, inputs->y, inputs->width, inputs->height}, inputs->angle);
    // The full-resolution render obeys renderControl_, so an export driving the engine can stop
    // it.
    BitmapRef pixels = Util::getContext()->createCGImage(cropped, renderControl_);
    Util::resetCIContext();
    // The memo takes the inputs first (their image is null), then the fitted result.
    cropMemo_ = *inputs;
    cropMemo_.image = CIImage::imageWithCGImage(fitIntoBox(pixels, inputs->box, inputs->scale));
    return cropMemo_.image;
}

// Answers from the same three cases as getNegativeWithChangedCropSize, but on a miss it only
// measures the crop graph. For example, a cut of 4000 x 3000 pixels gives
// displayExtentForPixels(4000, 3000).
CIRect LayerEngine::getStartExtent() {
    std::optional<CropMemo> inputs = currentCropInputs();
    if (!inputs) return negativeImage_ ? negativeImage_->extent() : CIRect{};
    if (cropMemo_.image && cropMemo_.sameInputs(*inputs)) return cropMemo_.image->extent();
    // The cut's size is known from its graph; rendering it is not needed.
    CIImageRef cropped = DarkroomCropLayer::straightenAndCrop(fullNegativeImage_, {inputs->x, inputs->y, inputs->width, inputs->height}, inputs->angle);
    if (!cropped) return {};
    const CIRect cut = cropped->extent().integral();
    return displayExtentForPixels(cut.width, cut.height);
}

// ---- stack ------------------------------------------------------------------------

int LayerEngine::indexOf(const DarkroomLayer* layer) const {
    // Matches by pointer identity; -1 means the layer is not in the stack.
    for (size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i].get() == layer) return int(i);
    return -1;
}

DarkroomLayerRef LayerEngine::lastLayerOfType(int code) const {
    // Searches from the top, so the set...AsCurrentLayer methods pick the last layer of that kind.
    for (auto it = layers_.rbegin(); it != layers_.rend(); ++it)
        if ((*it)->getLayerType() == code) return *it;
    return nullptr;
}

void LayerEngine::addLayer(const DarkroomLayerRef& layer) {
    checkThread();
    // Null and already stacked layers are ignored, so a layer is never stacked twice.
    if (!layer || indexOf(layer.get()) >= 0) return;
    layer->setEngine(this);
    const LayerKind* kind = LayerKinds::find(layer->getLayerType());
    // Unknown kinds and End placement go on top; nothing renders after them, so no cache is
    // dropped.
    if (!kind || kind->placement == Placement::End) {
        layers_.push_back(layer);
        return;
    }
    std::vector<int> stack;
    for (const DarkroomLayerRef& other : layers_) stack.push_back(other->getLayerType());
    // The insertion rule sees only the type codes of the current stack, bottom to top.
    const size_t index = LayerKinds::insertionIndex(*kind, stack);
    layers_.insert(layers_.begin() + long(index), layer);
    // What comes after a layer put in between must render again (a crop
    // changes the starting picture, which drops everything anyway).
    if (kind->placement != Placement::First) invalidateCachedImageAndEveryOneAfterLayer(layer.get());
}

void LayerEngine::deleteLayer(const DarkroomLayerRef& layer) {
    const int index = layer ? indexOf(layer.get()) : -1;
    if (index < 0) return;
    // Dropped while the layer is still in place, since erasing shifts every later index; this also
    // clears the removed layer's own cache.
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
            // The loop variable refers into layers_, which deleteLayer erases, so a copy keeps the
            // layer alive during the call. Returning at once avoids using the invalidated
            // iterator.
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
    // No cache is dropped here; the chain is run again, and both ways of running it skip layers
    // that are not visible.
    layer->setVisible(visible);
    remakeTargetChain();
}

DarkroomLayerRef LayerEngine::createLayerOfType(int code) {
    const LayerKind* kind = LayerKinds::find(code);
    // Always the plain maker, never makeWithData; unknown codes give nothing.
    return kind ? kind->make(this) : nullptr;
}

void LayerEngine::createLayersFromPrint(const std::vector<LayerInformationRef>& records) {
    checkThread();
    for (const LayerInformationRef& record : records) {
        if (!record) continue;
        // Each record names its kind under "layertype".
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
    checkThread();
    // Whatever is still being rendered belongs to the stack being emptied.
    ++renderGeneration_;
    if (renderer_) {
        renderer_->cancel();
        // The next picture may be of another size; nothing of this one is kept.
        renderer_->releaseBitmaps();
    }
    for (const DarkroomLayerRef& layer : layers_) layer->resetEveryTempVariable();
    layers_.clear();
    negativeImage_.reset();
    workingLayer_.reset();
    cropMemo_ = {};
    // The view is cleared only if it still exists.
    if (auto view = imageView_.lock()) view->setImage(nullptr);
}

// ---- working layer ------------------------------------------------------------------

DarkroomLayerRef LayerEngine::createOrReuseLayerOfType(int code, const std::string& filterData) {
    // Every existing layer of the kind enters edit mode and takes the new data; the topmost one
    // becomes the working layer.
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

    const LayerKind* kind = LayerKinds::find(code);
    // Kinds with a data-taking maker get the filter data; the others are made plain.
    DarkroomLayerRef layer = !kind ? nullptr : kind->makeWithData ? kind->makeWithData(this, filterData) : kind->make(this);
    if (!layer) {
        Log::format("No layer kind has the code %d", code);
        return nullptr;
    }
    // A picked texture is in edit mode at once, so its slider can cancel back to it.
    if (kind->editWhenMade) layer->enterEditMode();
    addLayer(layer);
    workingLayer_ = layer;
    return layer;
}

void LayerEngine::setWorkingLayer(const DarkroomLayerRef& layer) {
    // addLayer ignores null and stacked layers, so an existing layer only becomes the working one.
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
    // Held locally because deleteLayer may reset workingLayer_.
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
    // Dropping the saved state means a later cancel has nothing to restore, so the changes stay.
    layer->resetEveryTempVariable();
    workingLayer_.reset();
    remakeTargetChain();
}

// ---- chain and output ------------------------------------------------------------------

void LayerEngine::invalidateFromPosition(int index) {
    // A negative index is treated as 0; an index past the end drops nothing.
    for (size_t i = size_t(std::max(index, 0)); i < layers_.size(); ++i) layers_[i]->removeCachedImage();
}

void LayerEngine::invalidateCachedImageAndEveryOneAfterLayer(const DarkroomLayer* layer) {
    const int index = indexOf(layer);
    if (index >= 0) invalidateFromPosition(index);
}

void LayerEngine::remakeTargetChain() {
    checkThread();
    if (renderer_) {
        // With a renderer the work is planned and handed over; this call returns before any
        // picture is ready.
        submitRender();
        return;
    }
    CIImageRef image = getNegativeWithChangedCropSize();
    // Each visible layer is fed the previous layer's output, in stack order.
    for (const DarkroomLayerRef& layer : layers_) {
        // The crop acts on the starting picture.
        if (!layer->getVisible() || std::dynamic_pointer_cast<DarkroomCropLayer>(layer)) continue;
        image = layer->createFilterChain(image);
    }
    endFilter_ = image;
    processImage();
}

void LayerEngine::remakeTargetChainWithFilter(const CIImageRef& image) {
    checkThread();
    // Only the top layer's chain runs on the given image; an empty stack passes it through. The
    // view is not updated.
    endFilter_ = layers_.empty() ? image : layers_.back()->createFilterChain(image);
}

void LayerEngine::showTemporarilyOriginalImage() {
    checkThread();
    // A render still on its way must not cover the original.
    ++renderGeneration_;
    endFilter_ = negativeImage_;
    processImage();
}

void LayerEngine::processImage() {
    checkThread();
    if (auto view = imageView_.lock()) {
        // Busy is cleared before the image is handed over; a null endFilter_ clears the view.
        view->setBusy(false);
        view->setImage(endFilter_);
    }
    Util::resetCIContext();
}

BitmapRef LayerEngine::getFinalImage() {
    checkThread();
    if (!endFilter_) return nullptr;
    // A layer's output is already pixels; a full-resolution copy of them
    // would cost time and a picture's worth of memory.
    if (const BitmapRef& pixels = endFilter_->sourceBitmap()) return pixels;
    // Otherwise the chain is rendered here under renderControl_.
    BitmapRef picture = Util::getContext()->createCGImage(endFilter_, renderControl_);
    Util::resetCIContext();
    return picture;
}

LayerEngine::Size LayerEngine::getFinalImageSize() const {
    // Before any chain run, the display negative's size; zero with neither.
    const CIImageRef& image = endFilter_ ? endFilter_ : negativeImage_;
    if (!image) return {};
    const CIRect extent = image->extent();
    return {extent.width, extent.height};
}

void LayerEngine::forceRecreateGrainImageInCurrentFilm() {
    // Iterates a copy, so the loop is unaffected if those calls change the stack.
    const std::vector<DarkroomLayerRef> layers = layers_;
    for (const DarkroomLayerRef& layer : layers) {
        if (auto film = std::dynamic_pointer_cast<DarkroomFilmLayer>(layer)) film->forceRecreateGrainImage();
        else if (auto texture = std::dynamic_pointer_cast<DarkroomTextureLayer>(layer)) texture->forceRecreateTextureImage();
    }
}

// ---- rendering off the calling thread ----------------------------------------------

void LayerEngine::setRenderer(std::shared_ptr<DarkroomRenderer> renderer) {
    checkThread();
    // The old renderer is cancelled only when a different one replaces it. The generation bump
    // keeps its late results from being shown, and a null renderer returns the engine to rendering
    // in place.
    if (renderer_ && renderer_ != renderer) renderer_->cancel();
    ++renderGeneration_;
    renderer_ = std::move(renderer);
}

RenderPlan LayerEngine::makeRenderPlan() {
    checkThread();
    RenderPlan plan;
    // Pre-increment: every plan gets a generation higher than any before it.
    plan.generation = ++renderGeneration_;

    std::optional<CropMemo> inputs = currentCropInputs();
    if (!inputs) {
        plan.start = negativeImage_;
    } else if (cropMemo_.image && cropMemo_.sameInputs(*inputs)) {
        plan.start = cropMemo_.image;
    } else {
        CIImageRef cut = DarkroomCropLayer::straightenAndCrop(
            fullNegativeImage_, {inputs->x, inputs->y, inputs->width, inputs->height}, inputs->angle);
        // On a memo miss the cut is rendered by the renderer through this closure, which captures
        // the crop graph, box and scale by value and uses the shared context with the control it
        // is given. startKey lets acceptRenderResult check that the crop is unchanged.
        plan.makeStart = [cut, box = inputs->box, scale = inputs->scale](const RenderControl& control) -> CIImageRef {
            if (!cut) return nullptr;
            BitmapRef pixels = CIContext::sharedContext()->createCGImage(cut, &control);
            return pixels ? CIImage::imageWithCGImage(fitIntoBox(pixels, box, scale)) : nullptr;
        };
        plan.startKey = std::make_shared<const CropMemo>(*inputs);
    }

    // Every layer is prepared for the start's extent rather than for the previous layer's output;
    // an empty extent skips preparation.
    const CIRect extent = getStartExtent();
    for (const DarkroomLayerRef& layer : layers_) {
        // The crop acts on the starting picture.
        if (!layer->getVisible() || std::dynamic_pointer_cast<DarkroomCropLayer>(layer)) continue;
        RenderPlan::Step step;
        step.layer = layer;
        // The epoch lets acceptRenderResult reject output made for a layer that has changed since.
        step.epoch = layer->getCacheEpoch();
        step.cached = layer->getCachedImage();
        if (!step.cached) {
            if (!extent.isEmpty()) layer->prepareForInput(extent);
            step.recipe = layer->makeRecipe();
        }
        plan.steps.push_back(std::move(step));
    }
    return plan;
}

void LayerEngine::submitRender() {
    RenderPlan plan = makeRenderPlan();
    // Ready means no start has to be made and no step has a recipe left to run. A step with
    // neither a cache nor a recipe adds nothing, so the image is the last cached output. For
    // example, steps [A cached, B without recipe] show A's cache, and no cached steps show
    // plan.start.
    const bool ready = !plan.makeStart && std::all_of(plan.steps.begin(), plan.steps.end(), [](const auto& step) {
        return step.cached || !step.recipe;
    });
    auto view = imageView_.lock();
    if (ready) {
        // Everything is cached: no reason to leave the thread.
        CIImageRef image = plan.start;
        for (const RenderPlan::Step& step : plan.steps)
            if (step.cached) image = step.cached;
        // A render still in flight would be older than this picture.
        renderer_->cancel();
        endFilter_ = image;
        processImage();
        return;
    }
    if (view) view->setBusy(true);
    // The callbacks hold a raw this, so each one checks alive first.
    std::weak_ptr<int> alive = alive_;
    const uint64_t generation = plan.generation;
    renderer_->submit(
        std::move(plan),
        [this, alive](RenderResult result) {
            if (alive.lock()) acceptRenderResult(std::move(result));
        },
        [this, alive, generation](double fraction) {
            // Reports from a superseded render are dropped.
            if (!alive.lock() || generation != renderGeneration_) return;
            if (auto shown = imageView_.lock()) shown->setProgress(fraction);
        });
}

void LayerEngine::acceptRenderResult(RenderResult result) {
    checkThread();
    RenderPlan& plan = result.plan;
    // A rendered crop start becomes the memo only if the crop's inputs now are still the ones the
    // plan was made for.
    if (result.start && plan.startKey) {
        const auto& key = *std::static_pointer_cast<const CropMemo>(plan.startKey);
        std::optional<CropMemo> inputs = currentCropInputs();
        if (inputs && key.sameInputs(*inputs)) {
            cropMemo_ = key;
            cropMemo_.image = result.start;
        }
    }
    // Outputs pair with steps by index. They are adopted even for an outdated generation, so
    // finished work is not lost.
    for (size_t i = 0; i < plan.steps.size() && i < result.outputs.size(); ++i) {
        if (!result.outputs[i]) continue;
        DarkroomLayerRef layer = plan.steps[i].layer.lock();
        // Only a layer unchanged since the plan was made may keep the pixels.
        if (layer && indexOf(layer.get()) >= 0 && layer->getCacheEpoch() == plan.steps[i].epoch &&
            !layer->getCachedImage())
            layer->adoptRenderedImage(result.outputs[i]);
    }
    // The view changes only for the newest plan's result that was not cancelled.
    if (plan.generation != renderGeneration_ || result.cancelled) return;
    // The newest render: shown, or nothing when a layer made no picture.
    endFilter_ = result.complete ? result.finalImage : nullptr;
    processImage();
}

} // namespace halvane
