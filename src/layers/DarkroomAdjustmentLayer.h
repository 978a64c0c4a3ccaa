#pragma once

#include <string>

#include "layers/DarkroomLayer.h"

namespace halvane {

// One classic adjustment made by one filter fed with the slider value. The
// kinds differ in their table entry and in how the value reaches the filter.
class DarkroomAdjustmentLayer : public DarkroomLayer {
public:
    // How the slider shows the value.
    enum class Format { Decimals2, Decimals1, ExposureValue, TruncatedInteger };

    struct Kind {
        int layerType;
        const char* displayName;   // localisable
        const char* toolIconName;  // empty: no button in the tools bar
        double minValue;
        double maxValue;
        double defaultValue;
        Format format;
        const char* analyticsName;
    };

    LayerRecipe makeRecipe() const override;
    double getFilterMinValue() const override { return kind_.minValue; }
    double getFilterMaxValue() const override { return kind_.maxValue; }
    std::string getFilterValueFormat() const override;
    std::string getAnalyticsNameForLayer() const override { return kind_.analyticsName; }
    // The icon of the kind's button in the tools bar, or empty text.
    std::string getToolIconName() const { return kind_.toolIconName; }

    // The table entry of an adjustment code, or nothing for other codes.
    static const Kind* kindForType(int layerType);
    // The tools bar icon of an adjustment code; empty text when it has none.
    static std::string toolIconNameForType(int layerType);
    // The value as a kind's slider shows it.
    static std::string formatValue(Format format, double value);

protected:
    DarkroomAdjustmentLayer(const Kind& kind, LayerEngine* engine);
    // The kind's filter with every parameter but the input picture set from
    // the value (numbers as 32-bit floats, the value unclamped).
    virtual CIFilterRef makeFilter(double value) const = 0;

private:
    const Kind& kind_;
};

} // namespace halvane
