#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Util.h"
#include "layers/DarkroomLayer.h"
#include "layers/ImageDisplay.h"
#include "layers/LayerInformation.h"
#include "platform/filters/CIContext.h"
#include "platform/filters/CIImage.h"
#include "platform/image/Bitmap.h"

namespace halvane {

class DarkroomCropLayer;
class DarkroomRenderer;
struct RenderPlan;
struct RenderResult;

// The darkroom's ordered stack of layers over one photograph (the negative).
// It keeps the photograph at full resolution and fitted to the screen, runs
// the stack over it with each layer's output cached, and hands the result to
// the darkroom's picture view. One engine serves the whole process
// (getInstance); further engines may be made for tests, tools and the export.
// An engine belongs to the thread that made it (the main thread for the
// process-wide one); debug builds assert that.
class LayerEngine {
public:
    using Size = Util::Size;

    LayerEngine();
    ~LayerEngine();
    LayerEngine(const LayerEngine&) = delete;
    LayerEngine& operator=(const LayerEngine&) = delete;

    static LayerEngine& getInstance();

    // ---- the display fit box (points) ----
    // The screen minus the darkroom's toolbars, as DarkroomGeometry::current
    // gives it: width = screen width; height = screen height - inset -
    // (inset + 60 + 10 + film toolbar height).
    static Size displayFitBoxForScreen(double filmToolbarHeight);
    // Until a provider is set the box follows the screen model with this
    // film toolbar height (0 until the desktop program tells it).
    void setFilmToolbarHeight(double height) { filmToolbarHeight_ = height; }
    void setDisplayFitBoxProvider(std::function<Size()> provider) { fitBoxProvider_ = std::move(provider); }
    // A fixed box (tests, the command line).
    void setDisplayFitBox(Size box);
    Size getDisplayFitBox() const;
    // The picture fitted into the display fit box at the screen's scale.
    BitmapRef fitIntoDisplayFitBox(const BitmapRef& picture) const;
    // The same with the box and scale given, for use off the main thread.
    static BitmapRef fitIntoBox(const BitmapRef& picture, Size box, double scale);

    // ---- the picture view, held weakly ----
    void setImageView(const std::shared_ptr<ImageDisplay>& view) { imageView_ = view; }
    std::shared_ptr<ImageDisplay> getImageView() const { return imageView_.lock(); }

    // ---- negative ----
    // Keeps the photograph at full resolution and fitted to the display.
    void addNegativeToLayerEngine(const BitmapRef& photograph);
    // The same with the display's picture already made on a worker; it is
    // used when it has the size the display needs now, else made again.
    void addNegativeToLayerEngine(const BitmapRef& photograph, const BitmapRef& fitted);
    // The photograph as both negatives, unfitted: for callers that show
    // nothing and develop at full resolution (the command line).
    void addNegativeWithoutFitting(const BitmapRef& photograph);
    // The stack runs on this picture from now on (the export's full resolution).
    void addFullNegativeToLayerEngine(const CIImageRef& image);
    CIImageRef getFullNegative() const { return fullNegativeImage_; }
    // Whether `fitted` is the photograph fitted to the display fit box as it
    // is now (a picture fitted on a worker may be outdated on arrival).
    bool fitsDisplay(const BitmapRef& photograph, const BitmapRef& fitted) const;
    // The display negative (the photograph fitted to the screen).
    CIImageRef getNegative() const { return negativeImage_; }
    // What the stack starts from: the straightened and cropped photograph
    // fitted to the display when a visible crop layer exists, else the
    // display negative.
    CIImageRef getNegativeWithChangedCropSize();
    std::shared_ptr<DarkroomCropLayer> getCropLayer() const;
    // The extent of that starting picture, known without rendering it.
    CIRect getStartExtent();

    // ---- stack ----
    void addLayer(const DarkroomLayerRef& layer);
    void deleteLayer(const DarkroomLayerRef& layer);
    void deleteDateLayer();
    bool doesDateLayerExist() const;
    int getNumberOfLayers() const { return int(layers_.size()); }
    // Nothing, with a log line, for an index outside the stack.
    DarkroomLayerRef getLayerAtPosition(int index) const;
    std::vector<DarkroomLayerRef> getAllVisibleLayers() const;
    std::vector<LayerInformationRef> getAllLayersInformation() const;
    void setVisibility(bool visible, const DarkroomLayerRef& layer);
    // Appends one layer per record in record order; records with an unknown
    // code are skipped. The chain is not remade.
    void createLayersFromPrint(const std::vector<LayerInformationRef>& records);
    void resetEverything();

    // A new layer of the kind (codes 1..16), plain, as a rebuilt stack makes it.
    DarkroomLayerRef createLayerOfType(int code);

    // ---- working layer ----
    DarkroomLayerRef createOrReuseLayerOfType(int code, const std::string& filterData);
    void setWorkingLayer(const DarkroomLayerRef& layer);
    DarkroomLayerRef getCurrentWorkingLayer() const { return workingLayer_; }
    void setLightLeakAsCurrentLayer();
    void setBokehAsCurrentLayer();
    void setDustAsCurrentLayer();
    void setFilmAsCurrentLayer();
    void cancelAnyChangesInCurrentEditingLayer();
    void useAnyChangesInCurrentEditingLayer();

    // ---- chain and output ----
    void invalidateCachedImageAndEveryOneAfterLayer(const DarkroomLayer* layer);
    void remakeTargetChain();
    void remakeTargetChainWithFilter(const CIImageRef& image);
    void showTemporarilyOriginalImage();
    void processImage();
    CIImageRef getEndFilter() const { return endFilter_; }
    // The picture of the last chain run (shared when it is a layer's cached
    // output: do not change its pixels).
    BitmapRef getFinalImage();
    Size getFinalImageSize() const;
    void forceRecreateGrainImageInCurrentFilm();

    // ---- rendering off the calling thread ----
    // With a renderer, remakeTargetChain hands the work to it and returns at
    // once; the picture view gets the result, always as pixels, when it is
    // ready, and is told meanwhile that it is busy. Without one (the export,
    // the command line) the chain renders in place.
    void setRenderer(std::shared_ptr<DarkroomRenderer> renderer);
    const std::shared_ptr<DarkroomRenderer>& getRenderer() const { return renderer_; }
    // What a render of the stack needs, captured now; each plan gets a new
    // generation and only the newest one's result is shown.
    RenderPlan makeRenderPlan();
    // Takes a render's result back: the layers keep what was rendered for
    // them while they are unchanged; the newest complete result is shown.
    void acceptRenderResult(RenderResult result);
    uint64_t getRenderGeneration() const { return renderGeneration_; }
    // Lets whoever drives an engine in place (the export) stop its renders
    // early; nothing by default.
    void setRenderControl(const RenderControl* control) { renderControl_ = control; }
    const RenderControl* getRenderControl() const { return renderControl_; }

private:
    void checkThread() const;
    void submitRender();
    int indexOf(const DarkroomLayer* layer) const;
    DarkroomLayerRef lastLayerOfType(int code) const;
    void invalidateFromPosition(int index);

    std::vector<DarkroomLayerRef> layers_;
    CIImageRef negativeImage_;
    CIImageRef fullNegativeImage_;
    DarkroomLayerRef workingLayer_;
    CIImageRef endFilter_;
    std::weak_ptr<ImageDisplay> imageView_;

    double filmToolbarHeight_ = 0.0;
    std::function<Size()> fitBoxProvider_;

    // The cropped display negative of the last call, reused while nothing it
    // depends on changes (it costs a full-resolution render).
    struct CropMemo {
        std::weak_ptr<const CIImage> fullNegative;
        double x = 0, y = 0, width = 0, height = 0, angle = 0;
        Size box;
        double scale = 0;
        CIImageRef image;
        bool sameInputs(const CropMemo& other) const;
    };
    // The memo's inputs as they are now (no image); nothing without a visible crop.
    std::optional<CropMemo> currentCropInputs() const;
    CIRect displayExtentForPixels(double width, double height) const;
    CropMemo cropMemo_;

    std::thread::id owner_ = std::this_thread::get_id();
    std::shared_ptr<DarkroomRenderer> renderer_;
    uint64_t renderGeneration_ = 0;
    const RenderControl* renderControl_ = nullptr;
    // Lets late render results find out that the engine is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace halvane
