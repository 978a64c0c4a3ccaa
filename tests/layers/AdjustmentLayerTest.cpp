// The ten adjustment kinds: their table entries and what each does to a picture.
#include "layers/DarkroomAdjustmentLayer.h"
#include "layers/LayerKinds.h"
#include "layers/LayerTestSupport.h"
#include "print/Print.h"

using namespace halvane;
using namespace halvane::test;

namespace {

struct KindCase {
    int code;
    const char* name;
    const char* icon;
    double min, max, value;
    const char* text;
    const char* analytics;
};

const KindCase kKinds[] = {
    {kLayerExposure, "Exposure", "toolbar_exposure", -2.0, 2.0, 0.0, "EV 0.0", "LAYER_EXPOSURE"},
    {kLayerContrast, "Contrast", "toolbar_contrast", 0.0, 2.0, 1.0, "1.00", "LAYER_CONTRAST"},
    {kLayerVibrance, "Vibrance", "", 0.0, 100.0, 0.0, "0", "LAYER_VIBRANCE"},
    {kLayerSaturation, "Saturation", "toolbar_saturation", 0.0, 1.0, 1.0, "1.00", "LAYER_SATURATION"},
    {kLayerSharpen, "Sharpen", "toolbar_sharpen", 0.0, 1.0, 0.4, "0.40", "LAYER_SHARPEN"},
    {kLayerTemperature, "Temperature", "", 2000.0, 9500.0, 6500.0, "6500.00", "LAYER_TEMPERATURE"},
    {kLayerTint, "Tint", "", -90.0, 90.0, 0.0, "0.00", "LAYER_TINT"},
    {kLayerVignette, "Vignette", "toolbar_vignette", 0.0, 2.0, 1.0, "1.00", "LAYER_VIGNETTE"},
    {kLayerHighlight, "Highlight", "toolbar_highlight", 0.0, 1.0, 1.0, "1.0", "LAYER_HIGHLIGHT"},
    {kLayerShadow, "Shadow", "toolbar_shaddow", 0.0, 1.0, 0.0, "0.0", "LAYER_SHADOW"},
};

// A picture with detail, colour and bright corners.
BitmapRef photo() {
    return makePicture(40, 30, [](int x, int y) {
        return Rgba{60 + (x * 4) % 150, 90 + ((x + y) % 2) * 60, 200 - y * 3, 255};
    });
}

BitmapRef apply(LayerEngine& engine, int code, double value) {
    DarkroomLayerRef layer = engine.createLayerOfType(code);
    layer->setFilterValue(value);
    return render(layer->createFilterChain(CIImage::imageWithCGImage(photo())));
}

} // namespace

using AdjustmentLayerTest = LayerTest;

TEST_F(AdjustmentLayerTest, TableEntries) {
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.name);
        DarkroomLayerRef layer = engine.createLayerOfType(k.code);
        auto adjustment = std::dynamic_pointer_cast<DarkroomAdjustmentLayer>(layer);
        ASSERT_TRUE(adjustment);
        EXPECT_EQ(layer->getLayerType(), k.code);
        EXPECT_EQ(layer->getLayerName(), k.name);
        EXPECT_STREQ(LayerKinds::find(k.code)->toolIcon, k.icon);
        EXPECT_EQ(layer->getFilterMinValue(), k.min);
        EXPECT_EQ(layer->getFilterMaxValue(), k.max);
        EXPECT_EQ(layer->getFilterValue(), k.value);
        EXPECT_EQ(layer->getDefaultFilterValue(), k.value);
        EXPECT_EQ(layer->getFilterValueFormat(), k.text);
        EXPECT_EQ(layer->getAnalyticsNameForLayer(), k.analytics);
        EXPECT_TRUE(layer->getVisible());
        EXPECT_FALSE(layer->isEditMode());
        // Only the base keys are stored.
        EXPECT_EQ(layer->getLayerInformation()->getKeyvalues().size(), 5u);
    }
    EXPECT_STREQ(LayerKinds::find(kLayerFilm)->toolIcon, "");
}

TEST_F(AdjustmentLayerTest, ValueTexts) {
    struct Case {
        int code;
        double value;
        const char* text;
    } cases[] = {{1, 1.5, "EV 1.5"}, {1, -0.25, "EV -0.2"}, {3, 37.8, "37"}, {3, 99.99, "99"},
                 {2, 1.234, "1.23"}, {12, 0.45, "0.5"},     {13, 0.25, "0.2"}, {7, 30, "30.00"}};
    for (const Case& c : cases) {
        DarkroomLayerRef layer = engine.createLayerOfType(c.code);
        layer->setFilterValue(c.value);
        EXPECT_EQ(layer->getFilterValueFormat(), c.text) << c.code << " " << c.value;
    }
}

TEST_F(AdjustmentLayerTest, NeutralDefaultsLeaveThePictureAndOthersChangeIt) {
    const BitmapRef original = photo();
    struct Case {
        int code;
        bool changes;
    } cases[] = {{1, false}, {2, false}, {3, false}, {4, false}, {5, true}, {6, false},
                 {7, false}, {8, true},  {12, false}, {13, false}};
    for (const Case& c : cases) {
        DarkroomLayerRef layer = engine.createLayerOfType(c.code);
        const int difference = maxDifference(apply(engine, c.code, layer->getDefaultFilterValue()), original);
        if (c.changes) EXPECT_GT(difference, 3) << c.code;
        else EXPECT_LE(difference, 1) << c.code;
    }
    // A vignette darkens the corners, not the centre.
    const BitmapRef vignette = apply(engine, kLayerVignette, 1.0);
    EXPECT_LT(pixelAt(vignette, 0, 0).r, pixelAt(original, 0, 0).r - 10);
    EXPECT_NEAR(pixelAt(vignette, 20, 15).r, pixelAt(original, 20, 15).r, 2);
    // 2000 K moves the colour balance strongly.
    EXPECT_GT(maxDifference(apply(engine, kLayerTemperature, 2000), original), 20);
}

TEST_F(AdjustmentLayerTest, StoredValuesReachTheFilterUnclamped) {
    // EV 3 lies outside the slider's range: the picture is multiplied by 8, not 4.
    auto r = std::make_shared<LayerInformation>();
    r->setNumber("layertype", kLayerExposure);
    r->setNumber("filtervalue", 3.0);
    DarkroomLayerRef layer = engine.createLayerOfType(kLayerExposure);
    layer->setLayerInformation(r);
    EXPECT_EQ(layer->getFilterValueFormat(), "EV 3.0");
    const BitmapRef out = render(layer->createFilterChain(CIImage::imageWithCGImage(flatPicture(4, 4, {20, 20, 20, 255}))));
    EXPECT_NEAR(pixelAt(out, 1, 1).r, 160, 1);

    // A tint record at 30 comes back as a tint layer at 30.
    auto tint = std::make_shared<LayerInformation>();
    tint->setNumber("layertype", kLayerTint);
    tint->setNumber("filtervalue", 30);
    Print print;
    print.getLayerInformationArray().push_back(tint);
    engine.createLayersFromPrint(print.getLayerInformationArray());
    ASSERT_EQ(engine.getNumberOfLayers(), 1);
    EXPECT_EQ(engine.getLayerAtPosition(0)->getLayerType(), kLayerTint);
    EXPECT_EQ(engine.getLayerAtPosition(0)->getFilterValueFormat(), "30.00");
}

TEST_F(AdjustmentLayerTest, OutputIsCachedUntilTheValueChanges) {
    DarkroomLayerRef layer = engine.createLayerOfType(kLayerContrast);
    const CIImageRef input = CIImage::imageWithCGImage(photo());
    const CIImageRef first = layer->createFilterChain(input);
    EXPECT_EQ(layer->createFilterChain(nullptr), first);  // the cache, whatever the input
    EXPECT_EQ(layer->getRenderCount(), 1);
    layer->removeCachedImage();
    EXPECT_FALSE(layer->createFilterChain(nullptr));  // no picture, no render
    EXPECT_EQ(layer->getRenderCount(), 1);
}
