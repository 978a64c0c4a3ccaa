#include "layers/DarkroomCropLayer.h"

#include <algorithm>
#include <cmath>

#include "layers/LayerEngine.h"
#include "platform/Localization.h"
#include "platform/filters/CIFilter.h"
#include "platform/filters/CIVector.h"

namespace halvane {

DarkroomCropLayer::DarkroomCropLayer(LayerEngine* engine) : DarkroomLayer(kLayerCrop, engine) {}

void DarkroomCropLayer::setCropProcRect(const CropRect& rect) {
    cropProcRect_ = rect;
    invalidateFromHere();
    getEngine().forceRecreateGrainImageInCurrentFilm();
}

void DarkroomCropLayer::setAngle(double angle) {
    angle_ = angle;
    invalidateFromHere();
}

void DarkroomCropLayer::setVisible(bool visible) {
    // Hiding the crop changes the size of the starting picture.
    visible_ = visible;
    getEngine().forceRecreateGrainImageInCurrentFilm();
    DarkroomLayer::setVisible(visible);
}

void DarkroomCropLayer::saveAllVariablesToTemp() {
    DarkroomLayer::saveAllVariablesToTemp();
    tempCropProcRect_ = cropProcRect_;
    tempAngle_ = angle_;
    tempCropType_ = cropType_;
}

void DarkroomCropLayer::restoreAllVariablesFromTemp() {
    DarkroomLayer::restoreAllVariablesFromTemp();
    const bool sizeChanges = !(cropProcRect_ == tempCropProcRect_);
    cropProcRect_ = tempCropProcRect_;
    angle_ = tempAngle_;
    cropType_ = tempCropType_;
    // Textures were remade for the cancelled rectangle; bring them back to
    // the restored one.
    if (sizeChanges) getEngine().forceRecreateGrainImageInCurrentFilm();
}

LayerInformationRef DarkroomCropLayer::getLayerInformation() {
    LayerInformationRef info = DarkroomLayer::getLayerInformation();
    info->setNumber("cropProcRect.origin.x", cropProcRect_.x);
    info->setNumber("cropProcRect.origin.y", cropProcRect_.y);
    info->setNumber("cropProcRect.size.width", cropProcRect_.width);
    info->setNumber("cropProcRect.size.height", cropProcRect_.height);
    info->setNumber("angle", angle_);
    info->setNumber("croptype", cropType_);
    return info;
}

void DarkroomCropLayer::setLayerInformation(const LayerInformationRef& information) {
    DarkroomLayer::setLayerInformation(information);
    if (!information) return;
    cropProcRect_.x = information->getDouble("cropProcRect.origin.x", cropProcRect_.x);
    cropProcRect_.y = information->getDouble("cropProcRect.origin.y", cropProcRect_.y);
    cropProcRect_.width = information->getDouble("cropProcRect.size.width", cropProcRect_.width);
    cropProcRect_.height = information->getDouble("cropProcRect.size.height", cropProcRect_.height);
    angle_ = information->getDouble("angle", angle_);
    cropType_ = information->getInt("croptype", cropType_);
}

CIRect DarkroomCropLayer::getConvertedRectToAdjustToCICropFilter(const CropRect& rect, const CIRect& extent) {
    const double w = extent.isInfinite() ? 0.0 : extent.width;
    const double h = extent.isInfinite() ? 0.0 : extent.height;
    return CIRect::make(std::trunc(rect.x * w), std::trunc(h - rect.height * h - rect.y * h), std::trunc(rect.width * w),
                        std::trunc(rect.height * h));
}

CIRect DarkroomCropLayer::getConvertedRectToAdjustToCICropFilter(const CropRect& rect) {
    CIImageRef full = LayerEngine::getInstance().getFullNegative();
    return getConvertedRectToAdjustToCICropFilter(rect, full ? full->extent() : CIRect{});
}

CropRect DarkroomCropLayer::exactRatio(const CropRect& rect, double ratio, int width, int height, double snap) {
    if (ratio <= 0.0 || width <= 0 || height <= 0) return rect;
    const double W = width;
    const double H = height;
    // Pixels as the crop filter will take them.
    const CIRect px = getConvertedRectToAdjustToCICropFilter(rect, CIRect::make(0, 0, W, H));
    double left = std::clamp(std::trunc(rect.x * W), 0.0, W - 1);
    double top = std::clamp(std::trunc(rect.y * H), 0.0, H - 1);
    double right = std::min(W, left + px.width);
    double bottom = std::min(H, top + px.height);
    // Edges the screen put within a point of the photograph's edges are on them.
    if (left <= snap) left = 0;
    if (top <= snap) top = 0;
    if (W - right <= snap) right = W;
    if (H - bottom <= snap) bottom = H;
    const double w = right - left;
    const double h = bottom - top;
    if (w < 1.0 || h < 1.0) return rect;
    // The larger of the two rectangles of the ratio on either side that fits.
    const double roomW = W - left;
    const double roomH = H - top;
    struct Size {
        double w, h;
    };
    Size best {0, 0};
    for (const Size c : {Size {w, std::round(w / ratio)}, Size {std::round(h * ratio), h}})
        if (c.w >= 1 && c.h >= 1 && c.w <= roomW && c.h <= roomH && c.w * c.h > best.w * best.h) best = c;
    if (best.w <= 0) {
        // Neither fits: the largest of the ratio inside the room.
        best = roomW / roomH < ratio ? Size {roomW, std::max(1.0, std::floor(roomW / ratio))}
                                     : Size {std::max(1.0, std::floor(roomH * ratio)), roomH};
    }
    // A quarter pixel in at the corner and half a pixel over at the size:
    // the crop's truncation lands on the whole pixels.
    return {(left + 0.25) / W, (top + 0.25) / H, (best.w + 0.5) / W, (best.h + 0.5) / H};
}

CIImageRef DarkroomCropLayer::straightenAndCrop(const CIImageRef& fullNegative, const CropRect& rect, double angle) {
    if (!fullNegative) return nullptr;
    CIFilterRef straighten = CIFilter::filterWithName("CIStraightenFilter");
    CIFilterRef crop = CIFilter::filterWithName("CICrop");
    if (!straighten || !crop) return nullptr;
    straighten->setValue(fullNegative, "inputImage");
    straighten->setValue(float(angle), "inputAngle");
    crop->setValue(straighten->outputImage(), "inputImage");
    crop->setValue(CIVector::vectorWithCGRect(getConvertedRectToAdjustToCICropFilter(rect, fullNegative->extent())),
                   "inputRectangle");
    return crop->outputImage();
}

LayerRecipe DarkroomCropLayer::makeRecipe() const {
    // The crop always works on the full negative, whatever it is handed.
    return [full = getEngine().getFullNegative(), rect = cropProcRect_, angle = angle_](const CIImageRef&) {
        return straightenAndCrop(full, rect, angle);
    };
}

} // namespace halvane
