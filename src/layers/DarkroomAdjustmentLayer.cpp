#include "layers/DarkroomAdjustmentLayer.h"

#include <cmath>
#include <climits>

#include "layers/DarkroomContrastLayer.h"
#include "layers/DarkroomExposureLayer.h"
#include "layers/DarkroomHightlightLayer.h"
#include "layers/DarkroomSaturationLayer.h"
#include "layers/DarkroomShadowLayer.h"
#include "layers/DarkroomSharpenLayer.h"
#include "layers/DarkroomTemperatureLayer.h"
#include "layers/DarkroomTintLayer.h"
#include "layers/DarkroomVibranceLayer.h"
#include "layers/DarkroomVignetteLayer.h"
#include "platform/Localization.h"

namespace halvane {

DarkroomAdjustmentLayer::DarkroomAdjustmentLayer(const Kind& kind, LayerEngine* engine)
    : DarkroomLayer(engine), kind_(kind) {
    layerName_ = localized(kind.displayName);
    layerType_ = kind.layerType;
    filterValue_ = defaultFilterValue_ = tempFilterValue_ = kind.defaultValue;
}

LayerRecipe DarkroomAdjustmentLayer::makeRecipe() const {
    // A filter object is not shared between threads: the recipe holds a fresh
    // one per run, set from the value as it is now.
    CIFilterRef prototype = makeFilter(filterValue_);
    return [prototype](const CIImageRef& image) -> CIImageRef {
        if (!prototype || !image) return nullptr;
        CIFilterRef filter = prototype->copy();
        filter->setValue(image, "inputImage");
        return filter->outputImage();
    };
}

std::string DarkroomAdjustmentLayer::formatValue(Format format, double value) {
    switch (format) {
    case Format::Decimals1: return formatFixed(value, 1);
    case Format::ExposureValue: return "EV " + formatFixed(value, 1);
    case Format::TruncatedInteger: {
        if (std::isnan(value)) return "0";
        const double t = std::trunc(value);
        const long long n = t >= double(INT_MAX) ? INT_MAX : t <= double(INT_MIN) ? INT_MIN : (long long)t;
        return std::to_string(n);
    }
    case Format::Decimals2: break;
    }
    return formatFixed(value, 2);
}

std::string DarkroomAdjustmentLayer::getFilterValueFormat() const { return formatValue(kind_.format, filterValue_); }

const DarkroomAdjustmentLayer::Kind* DarkroomAdjustmentLayer::kindForType(int layerType) {
    for (const Kind* kind :
         {&DarkroomExposureLayer::kKind, &DarkroomContrastLayer::kKind, &DarkroomVibranceLayer::kKind,
          &DarkroomSaturationLayer::kKind, &DarkroomSharpenLayer::kKind, &DarkroomTemperatureLayer::kKind,
          &DarkroomTintLayer::kKind, &DarkroomVignetteLayer::kKind, &DarkroomHightlightLayer::kKind,
          &DarkroomShadowLayer::kKind})
        if (kind->layerType == layerType) return kind;
    return nullptr;
}

std::string DarkroomAdjustmentLayer::toolIconNameForType(int layerType) {
    const Kind* kind = kindForType(layerType);
    return kind ? kind->toolIconName : "";
}

} // namespace halvane
