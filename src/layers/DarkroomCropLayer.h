#pragma once

#include "layers/DarkroomLayer.h"
#include "platform/filters/CIRect.h"

namespace halvane {

// The kept part of the photograph in fractions of it, origin top-left, y down.
struct CropRect {
    double x = 0.0;
    double y = 0.0;
    double width = 1.0;
    double height = 1.0;
    bool operator==(const CropRect&) const = default;
};

// Straightens and crops the photograph. It filters nothing in the editing
// chain: the engine applies it to the full-resolution photograph before the
// chain starts, so textures and grain are made at the cropped size.
class DarkroomCropLayer : public DarkroomLayer {
public:
    explicit DarkroomCropLayer(LayerEngine* engine = nullptr);

    // Drops the caches from here on and remakes every texture at the new size.
    void setCropProcRect(const CropRect& rect);
    CropRect getCropProcRect() const { return cropProcRect_; }
    // Straightening keeps the picture's size, so textures stay as they are.
    void setAngle(double angle);
    double getAngle() const { return angle_; }
    // The crop tool's aspect preset; stored only.
    void setCropType(int cropType) { cropType_ = cropType; }
    int getCropType() const { return cropType_; }

    void setVisible(bool visible) override;
    void saveAllVariablesToTemp() override;
    void restoreAllVariablesFromTemp() override;
    LayerInformationRef getLayerInformation() override;
    void setLayerInformation(const LayerInformationRef& information) override;
    // Crops the engine's full negative (the picture given is not used).
    LayerRecipe makeRecipe() const override;

    // The fractions as whole pixels of a full negative with that extent, in
    // the filters' space (origin bottom-left), each side truncated.
    static CIRect getConvertedRectToAdjustToCICropFilter(const CropRect& rect, const CIRect& fullNegativeExtent);
    // The same for the process-wide engine's full negative.
    static CIRect getConvertedRectToAdjustToCICropFilter(const CropRect& rect);

    // The picture straightened by the angle and cut to the rectangle.
    // The rectangle as near as can be to `rect` whose pixels on a photograph
    // of width x height have exactly `ratio` (width / height) to within one
    // pixel: the screen's points round a chosen ratio off by a few pixels at
    // full resolution. Its top left corner stays; it stays inside the
    // photograph. Edges within `snap` pixels of the photograph's are taken
    // to lie on them (a point on screen is several pixels of the photograph).
    static CropRect exactRatio(const CropRect& rect, double ratio, int width, int height, double snap = 0.0);
    static CIImageRef straightenAndCrop(const CIImageRef& fullNegative, const CropRect& rect, double angle);

private:
    CropRect cropProcRect_;
    double angle_ = 0.0;
    int cropType_ = 1;
    CropRect tempCropProcRect_;
    double tempAngle_ = 0.0;
    int tempCropType_ = 1;
};

} // namespace halvane
