#pragma once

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
};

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
    virtual ~DarkroomLayer();
    DarkroomLayer(const DarkroomLayer&) = delete;
    DarkroomLayer& operator=(const DarkroomLayer&) = delete;

    // The layer's output for the picture: the cache when there is one. The
    // base class has no chain and throws std::logic_error.
    virtual CIImageRef createFilterChain(const CIImageRef& image);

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
    virtual double getFilterMinValue() const { return 0.0; }
    virtual double getFilterMaxValue() const { return 1.0; }
    // The value as the slider shows it ("%.2f" unless a kind says otherwise).
    virtual std::string getFilterValueFormat() const;
    virtual void recreateFilterData(const std::string& data);
    // Renders the filter's output over its extent through the shared context,
    // keeps the pixels as the cache and returns them as an image.
    virtual CIImageRef createCachedImageFromFilter(const CIFilterRef& filter);
    virtual void removeCachedImage() { cachedImage_.reset(); }
    virtual CIImageRef getCachedImage() const { return cachedImage_; }
    virtual std::string getAnalyticsNameForLayer() const { return ""; }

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
    LayerEngine* engine_ = nullptr;
    int renderCount_ = 0;
};

using DarkroomLayerRef = std::shared_ptr<DarkroomLayer>;

} // namespace halvane
