// The crop layer's rectangle maths and edit copies, and the pass-through date layer.
#include "layers/DarkroomCropLayer.h"
#include "layers/DarkroomDateLayer.h"
#include "layers/DarkroomFilmLayer.h"
#include "layers/LayerTestSupport.h"

using namespace halvane;
using namespace halvane::test;

using CropLayerTest = LayerTest;

TEST_F(CropLayerTest, RectangleConversion) {
    struct Case {
        CropRect rect;
        double w, h;
        CIRect expected;
    } cases[] = {
        {{0.25, 0.1, 0.5, 0.5}, 4000, 3000, CIRect::make(1000, 1200, 2000, 1500)},
        {{0, 0, 1, 1}, 4000, 3000, CIRect::make(0, 0, 4000, 3000)},
        {{0.333, 0.333, 0.333, 0.333}, 100, 100, CIRect::make(33, 33, 33, 33)},  // truncated, not rounded
        {{0, 0, 1, 1}, 0, 0, CIRect::make(0, 0, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DarkroomCropLayer::getConvertedRectToAdjustToCICropFilter(c.rect, CIRect::make(0, 0, c.w, c.h)),
                  c.expected)
            << c.rect.x << " " << c.rect.y << " " << c.rect.width << " " << c.rect.height;
}

TEST_F(CropLayerTest, DefaultsRecordAndEditCopies) {
    DarkroomCropLayer crop(&engine);
    EXPECT_EQ(crop.getLayerName(), "Crop");
    EXPECT_EQ(crop.getLayerType(), kLayerCrop);
    EXPECT_EQ(crop.getCropProcRect(), (CropRect{0, 0, 1, 1}));
    EXPECT_EQ(crop.getAngle(), 0.0);
    EXPECT_EQ(crop.getCropType(), 1);
    EXPECT_EQ(crop.getAnalyticsNameForLayer(), "LAYER_CROP");

    crop.enterEditMode();
    crop.setCropProcRect({0.1, 0.2, 0.3, 0.4});
    crop.setAngle(-0.05);
    crop.setCropType(4);
    crop.restoreAllVariablesFromTemp();
    EXPECT_EQ(crop.getCropProcRect(), (CropRect{0, 0, 1, 1}));
    EXPECT_EQ(crop.getAngle(), 0.0);
    EXPECT_EQ(crop.getCropType(), 1);

    crop.setCropProcRect({0.1, 0.2, 0.3, 0.4});
    crop.setAngle(-0.05);
    crop.setCropType(4);
    auto record = crop.getLayerInformation();
    EXPECT_EQ(record->getDouble("cropProcRect.origin.x"), 0.1);
    EXPECT_EQ(record->getDouble("cropProcRect.origin.y"), 0.2);
    EXPECT_EQ(record->getDouble("cropProcRect.size.width"), 0.3);
    EXPECT_EQ(record->getDouble("cropProcRect.size.height"), 0.4);
    EXPECT_EQ(record->getDouble("angle"), -0.05);
    EXPECT_EQ(record->getInt("croptype"), 4);

    DarkroomCropLayer rebuilt(&engine);
    rebuilt.setLayerInformation(record->copy());
    EXPECT_EQ(rebuilt.getCropProcRect(), crop.getCropProcRect());
    EXPECT_EQ(rebuilt.getAngle(), -0.05);
    EXPECT_EQ(rebuilt.getCropType(), 4);
    EXPECT_EQ(rebuilt.getUuid(), crop.getUuid());
}

TEST_F(CropLayerTest, ChainStartsFromTheCroppedFullNegative) {
    // Left half dark, right half bright; the display negative is half size.
    const BitmapRef photo = makePicture(80, 40, [](int x, int) { return x < 40 ? Rgba{20, 20, 20, 255} : Rgba{220, 220, 220, 255}; });
    engine.setDisplayFitBox({40, 20});
    engine.addNegativeToLayerEngine(photo);
    auto crop = std::dynamic_pointer_cast<DarkroomCropLayer>(engine.createOrReuseLayerOfType(kLayerCrop, ""));
    engine.useAnyChangesInCurrentEditingLayer();
    EXPECT_EQ(engine.getFinalImageSize(), (Util::Size{40, 20}));  // the whole picture

    crop->setCropProcRect({0.5, 0.0, 0.5, 1.0});  // the bright half: 40 x 40 pixels, fitted to 20 x 20
    engine.remakeTargetChain();
    const BitmapRef shown = engine.getFinalImage();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->width(), 20);
    EXPECT_EQ(shown->height(), 20);
    EXPECT_NEAR(pixelAt(shown, 10, 10).r, 220, 1);
    EXPECT_NEAR(pixelAt(shown, 1, 10).r, 220, 1);

    // The export's use: the crop layer's own chain crops the full negative.
    const BitmapRef full = render(crop->createFilterChain(nullptr));
    EXPECT_EQ(full->width(), 40);
    EXPECT_EQ(full->height(), 40);
    EXPECT_NEAR(pixelAt(full, 0, 0).r, 220, 1);
}

TEST_F(CropLayerTest, RectangleRemakesGrainAngleDoesNot) {
    loadNegative(40, 20);
    engine.createOrReuseLayerOfType(kLayerCrop, "");
    auto film = std::dynamic_pointer_cast<DarkroomFilmLayer>(engine.createOrReuseLayerOfType(kLayerFilm, "1"));
    engine.useAnyChangesInCurrentEditingLayer();
    auto crop = engine.getCropLayer();
    ASSERT_TRUE(crop && film->getGrainImage());
    EXPECT_EQ(film->getGrainImage()->width(), 40);

    crop->setCropProcRect({0.0, 0.0, 0.5, 1.0});  // 20 x 20
    const BitmapRef grain = film->getGrainImage();
    EXPECT_EQ(grain->width(), 20);
    EXPECT_EQ(grain->height(), 20);
    EXPECT_FALSE(film->getCachedImage());
    engine.remakeTargetChain();

    crop->setAngle(0.1);
    EXPECT_EQ(film->getGrainImage(), grain);
    EXPECT_FALSE(film->getCachedImage());  // still invalidated
    engine.remakeTargetChain();
    EXPECT_EQ(engine.getFinalImageSize(), (Util::Size{20, 20}));
}

using DateLayerTest = LayerTest;

TEST_F(DateLayerTest, PassesPicturesThroughAndTogglesOff) {
    loadNegative(16, 8);
    DarkroomDateLayer date(&engine);
    EXPECT_EQ(date.getLayerName(), "Date");
    EXPECT_EQ(date.getLayerType(), kLayerDate);
    EXPECT_EQ(date.getFilterValue(), 0.0);
    EXPECT_EQ(date.getAnalyticsNameForLayer(), "LAYER_DATE");
    EXPECT_EQ(date.createFilterChain(engine.getNegative()), engine.getNegative());
    EXPECT_FALSE(date.getCachedImage());

    // The toggle: add when missing, delete when present.
    EXPECT_FALSE(engine.doesDateLayerExist());
    engine.createOrReuseLayerOfType(kLayerDate, "");
    EXPECT_TRUE(engine.doesDateLayerExist());
    engine.deleteDateLayer();
    EXPECT_FALSE(engine.doesDateLayerExist());
    EXPECT_EQ(engine.getNumberOfLayers(), 0);
    EXPECT_FALSE(engine.getCurrentWorkingLayer());
}
