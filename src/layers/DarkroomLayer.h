#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "layers/LayerInformation.h"
#include "platform/filters/CIFilter.h"
#include "platform/filters/CIImage.h"

namespace halvane {

class LayerEngine;

// Layer type codes, stored under "layertype".
enum LayerType : int {
    kLayerExposure = 1,
    kLayerContrast = 2,
    kLayerVibrance = 3,
    kLayerSaturation = 4,
    kLayerSharpen = 5,
    kLayerTemperature = 6,
    kLayerTint = 7,
    kLayerVignette = 8,
    kLayerCrop = 9,
    kLayerFilm = 10,
    kLayerLightLeak = 11,
    kLayerHighlight = 12,
    kLayerShadow = 13,
    kLayerDust = 14,
    kLayerDate = 15,
    kLayerBokeh = 16,
    kLayerHalation = 17,
};

struct LayerKind;

// What a layer does to its input picture, captured with copies of the layer's
// values and shared immutable images only, so it may run on any thread. It
// builds the lazy filter graph; rendering it is the caller's business.
using LayerRecipe = std::function<CIImageRef(const CIImageRef& input)>;

// One look in the darkroom's stack: a short filter chain from picture to
// picture whose output is rendered once and cached, one slider value, an edit
// mode that can be cancelled, and a record that is the layer's stored form.
//
// A layer belongs to one engine: the one given at construction, or the one
// that took it into its stack; without either it uses the process-wide engine.
// Main thread only.
class DarkroomLayer {
public:
    explicit DarkroomLayer(LayerEngine* engine = nullptr);
    // A layer of a registered kind: its name, code and value as the registry
    // declares them (LayerKinds).
    DarkroomLayer(int type, LayerEngine* engine);
    virtual ~DarkroomLayer();
    DarkroomLayer(const DarkroomLayer&) = delete;
    DarkroomLayer& operator=(const DarkroomLayer&) = delete;

    // The layer's output for the picture: the cache when there is one, else
    // the recipe rendered and cached. The base class has no recipe and throws
    // std::logic_error.
    virtual CIImageRef createFilterChain(const CIImageRef& image);
    // Makes whatever the layer sizes to its input (grain, a texture) for an
    // input of this extent. Main thread.
    virtual void prepareForInput(const CIRect& extent);
    // The layer's work on a picture as a self-contained recipe; an empty one
    // when the layer passes the picture through untouched.
    virtual LayerRecipe makeRecipe() const;

    virtual void enterEditMode();
    virtual void saveAllVariablesToTemp();
    virtual void restoreAllVariablesFromTemp();
    virtual bool isEditMode() const { return edit_; }
    virtual std::string getLayerName() const { return layerName_; }
    virtual bool getVisible() const { return visible_; }
    // Stores the flag and drops the caches from this layer on.
    virtual void setVisible(bool visible);
    virtual int getLayerType() const { return layerType_; }
    // The record brought up to date with the layer's values.
    virtual LayerInformationRef getLayerInformation();
    // Takes the record and reads the values every layer shares.
    virtual void setLayerInformation(const LayerInformationRef& information);
    virtual void removeEverything();
    virtual void resetEveryTempVariable() { edit_ = false; }
    virtual double getDefaultFilterValue() const { return defaultFilterValue_; }
    virtual double getFilterValue() const { return filterValue_; }
    // Stores the value and drops the caches from this layer on.
    virtual void setFilterValue(double value);
    // The slider's range and text, as the layer's kind declares them (0..1
    // and "%.2f" for a layer of no kind).
    virtual double getFilterMinValue() const;
    virtual double getFilterMaxValue() const;
    virtual std::string getFilterValueFormat() const;
    virtual void recreateFilterData(const std::string& data);
    // Renders the filter's output over its extent through the shared context,
    // keeps the pixels as the cache and returns them as an image.
    virtual CIImageRef createCachedImageFromFilter(const CIFilterRef& filter);
    virtual void removeCachedImage() {
        cachedImage_.reset();
        ++cacheEpoch_;
    }
    virtual CIImageRef getCachedImage() const { return cachedImage_; }
    // Changes whenever the cache is dropped or swapped, so a render started
    // earlier can tell whether its result still belongs to this layer.
    uint64_t getCacheEpoch() const { return cacheEpoch_; }
    // Takes pixels rendered elsewhere from this layer's recipe as its cache.
    void adoptRenderedImage(const BitmapRef& pixels);
    virtual std::string getAnalyticsNameForLayer() const;
    // The registry's entry for this layer's kind, or nothing.
    const LayerKind* getKind() const { return kind_; }

    // The same as createCachedImageFromFilter for a composition that ends in
    // an image rather than in one filter.
    CIImageRef createCachedImageFromImage(const CIImageRef& image);

    const std::string& getUuid() const { return uuid_; }
    // How many times this layer has rendered its output.
    int getRenderCount() const { return renderCount_; }

    LayerEngine& getEngine() const;
    void setEngine(LayerEngine* engine) { engine_ = engine; }

protected:
    // Drops this layer's cache and those of every layer after it.
    void invalidateFromHere();
    // "%.2f"-style fixed decimals, independent of the C locale.
    static std::string formatFixed(double value, int decimals);

    std::string uuid_;
    std::string layerName_;
    bool visible_ = true;
    bool edit_ = false;
    int layerType_ = 0;
    double filterValue_ = 0.5;
    double defaultFilterValue_ = 0.5;
    double tempFilterValue_ = 0.5;
    CIImageRef cachedImage_;
    CIImageRef tempCachedImage_;
    LayerInformationRef layerInformation_;

private:
    const LayerKind* kind_ = nullptr;
    LayerEngine* engine_ = nullptr;
    int renderCount_ = 0;
    uint64_t cacheEpoch_ = 0;
};

using DarkroomLayerRef = std::shared_ptr<DarkroomLayer>;

} // namespace halvane
