// Light leak, dust and bokeh: the texture's geometry, the strength blend and remakes.
#include "layers/DarkroomBokehLayer.h"
#include "layers/DarkroomCropLayer.h"
#include "layers/DarkroomDustLayer.h"
#include "layers/DarkroomLightLeakLayer.h"
#include "layers/LayerKinds.h"
#include "layers/LayerTestSupport.h"
#include "platform/Log.h"
#include "print/Print.h"

using namespace halvane;
using namespace halvane::test;

using TextureLayerTest = LayerTest;

TEST_F(TextureLayerTest, PortraitPictureTurnsScalesAndCutsTheTexture) {
    // 1200 x 800 texture: red marks columns 70..89, blue marks the top 100 rows.
    const BitmapRef texture = makePicture(1200, 800, [](int x, int y) {
        return Rgba{x >= 70 && x < 90 ? 255 : 0, 128, y < 100 ? 255 : 0, 255};
    });
    const BitmapRef out = DarkroomTextureLayer::makeTextureImage(texture, 600, 800);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->width(), 600);
    ASSERT_EQ(out->height(), 800);
    // Turned clockwise: texture column x becomes row x, scaled by 0.75 to 900
    // rows, 50 cut off at the top: columns 70..89 land on rows 2.5..17.5.
    EXPECT_GT(pixelAt(out, 300, 10).r, 240);
    EXPECT_LT(pixelAt(out, 300, 25).r, 10);
    EXPECT_LT(pixelAt(out, 300, 60).r, 10);  // where they would be without the cut
    // The texture's top edge is now on the right.
    EXPECT_GT(pixelAt(out, 595, 400).b, 240);
    EXPECT_LT(pixelAt(out, 5, 400).b, 10);

    // Landscape and square pictures keep the stored orientation.
    const BitmapRef landscape = DarkroomTextureLayer::makeTextureImage(texture, 600, 400);
    EXPECT_GT(pixelAt(landscape, 300, 10).b, 240);
    EXPECT_LT(pixelAt(landscape, 300, 390).b, 10);
    EXPECT_EQ(DarkroomTextureLayer::makeTextureImage(texture, 50, 50)->width(), 50);
    EXPECT_FALSE(DarkroomTextureLayer::makeTextureImage(nullptr, 50, 50));
}

TEST_F(TextureLayerTest, KindsAndRecords) {
    loadNegative(30, 20);
    struct Case {
        DarkroomLayerRef layer;
        int code;
        const char* name;
        const char* key;
        const char* analytics;
    } cases[] = {
        {DarkroomLightLeakLayer::initWithLightLeak(1, &engine), 11, "Light Leak", "lightleakid", "LAYER_LIGHT_LEAK"},
        {DarkroomDustLayer::initWithDust(1, &engine), 14, "Dust and scratch", "dustid", "LAYER_DUST"},
        {DarkroomBokehLayer::initWithBokeh(1, &engine), 16, "Bokeh", "bokehid", "LAYER_BOKEH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto texture = std::dynamic_pointer_cast<DarkroomTextureLayer>(c.layer);
        EXPECT_EQ(c.layer->getLayerType(), c.code);
        EXPECT_EQ(c.layer->getLayerName(), c.name);
        EXPECT_EQ(c.layer->getAnalyticsNameForLayer(), c.analytics);
        EXPECT_EQ(c.layer->getFilterValue(), 1.0);
        EXPECT_EQ(c.layer->getFilterValueFormat(), "1.00");
        EXPECT_EQ(texture->getTextureId(), 1);
        ASSERT_TRUE(texture->getTextureImage());
        EXPECT_EQ(texture->getTextureImage()->width(), 30);
        EXPECT_EQ(texture->getTextureImage()->height(), 20);
        EXPECT_EQ(c.layer->getLayerInformation()->getInt(c.key), 1);

        // Rebuilt from a record with the export's cropped picture as size reference.
        auto record = c.layer->getLayerInformation()->copy();
        record->setImage("croppedimage", Bitmap::create(9, 12));
        DarkroomLayerRef rebuilt = engine.createLayerOfType(c.code);
        rebuilt->setLayerInformation(record);
        auto rebuiltTexture = std::dynamic_pointer_cast<DarkroomTextureLayer>(rebuilt);
        EXPECT_EQ(rebuiltTexture->getTextureId(), 1);
        EXPECT_EQ(rebuiltTexture->getTextureImage()->width(), 9);
        EXPECT_EQ(rebuiltTexture->getTextureImage()->height(), 12);
    }
    EXPECT_EQ(std::dynamic_pointer_cast<DarkroomDustLayer>(cases[1].layer)->getDustId(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<DarkroomBokehLayer>(cases[2].layer)->getBokehId(), 1);
}

TEST_F(TextureLayerTest, StrengthBlendsBetweenPictureAndScreen) {
    loadNegative(flatPicture(16, 8, {102, 102, 102, 255}));  // 0.4
    auto dust = DarkroomDustLayer::initWithDust(1, &engine);  // flat 0.5 grey texture
    struct Case {
        double strength;
        int expected;
    } cases[] = {{0.0, 102}, {0.5, 140}, {1.0, 179}};  // screen: 0.4 + 0.5 - 0.2 = 0.7
    for (const Case& c : cases) {
        dust->setFilterValue(c.strength);
        dust->removeCachedImage();
        const BitmapRef out = render(dust->createFilterChain(engine.getNegative()));
        ASSERT_TRUE(out);
        EXPECT_EQ(out->width(), 16);
        EXPECT_EQ(out->height(), 8);
        EXPECT_NEAR(pixelAt(out, 8, 4).r, c.expected, 2) << c.strength;
    }
}

TEST_F(TextureLayerTest, TextureZeroIsThePictureItself) {
    loadNegative(16, 8);
    auto leak = DarkroomLightLeakLayer::initWithLightLeak(0, &engine);
    EXPECT_FALSE(leak->getLightLeakImage());
    EXPECT_EQ(maxDifference(render(leak->createFilterChain(engine.getNegative())), render(engine.getNegative())), 0);
}

TEST_F(TextureLayerTest, MissingTextureYieldsNoPicture) {
    loadNegative(16, 8);
    LogCapture log;
    auto bokeh = DarkroomBokehLayer::initWithBokeh(9, &engine);
    EXPECT_FALSE(bokeh->getBokehImage());
    EXPECT_FALSE(bokeh->createFilterChain(engine.getNegative()));
    EXPECT_FALSE(log.lines().empty());
}

TEST_F(TextureLayerTest, ChoosingAnotherTextureInvalidatesFromThisLayerOn) {
    loadNegative(16, 8);
    engine.createOrReuseLayerOfType(kLayerExposure, "");
    engine.useAnyChangesInCurrentEditingLayer();
    auto dust = engine.createOrReuseLayerOfType(kLayerDust, "1");
    engine.useAnyChangesInCurrentEditingLayer();
    engine.createOrReuseLayerOfType(kLayerContrast, "");
    engine.useAnyChangesInCurrentEditingLayer();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(engine.getLayerAtPosition(i)->getCachedImage());

    engine.createOrReuseLayerOfType(kLayerDust, "0");
    EXPECT_TRUE(engine.getLayerAtPosition(0)->getCachedImage());
    EXPECT_FALSE(dust->getCachedImage());
    EXPECT_FALSE(engine.getLayerAtPosition(2)->getCachedImage());
    EXPECT_TRUE(dust->isEditMode());

    // Cancelling the pick brings back texture 1 and its output.
    engine.cancelAnyChangesInCurrentEditingLayer();
    EXPECT_EQ(std::dynamic_pointer_cast<DarkroomDustLayer>(dust)->getDustId(), 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<DarkroomDustLayer>(dust)->getDustImage());
    EXPECT_TRUE(dust->getCachedImage());
}

TEST_F(TextureLayerTest, CropChangesRemakeTexturesAtTheCroppedSize) {
    loadNegative(40, 20);
    auto crop = std::dynamic_pointer_cast<DarkroomCropLayer>(engine.createOrReuseLayerOfType(kLayerCrop, ""));
    auto leak = std::dynamic_pointer_cast<DarkroomLightLeakLayer>(engine.createOrReuseLayerOfType(kLayerLightLeak, "1"));
    engine.useAnyChangesInCurrentEditingLayer();
    ASSERT_EQ(leak->getLightLeakImage()->width(), 40);

    crop->setCropProcRect({0.0, 0.0, 0.25, 1.0});  // 10 x 20, fitted into 40 x 20 -> 10 x 20
    EXPECT_EQ(leak->getLightLeakImage()->width(), 10);
    EXPECT_EQ(leak->getLightLeakImage()->height(), 20);
    // Portrait now: the warm left half of the texture is on top.
    EXPECT_GT(pixelAt(leak->getLightLeakImage(), 5, 2).r, 150);
    EXPECT_LT(pixelAt(leak->getLightLeakImage(), 5, 17).r, 10);
    engine.remakeTargetChain();
    EXPECT_EQ(engine.getFinalImageSize(), (Util::Size{10, 20}));

    // Hiding the crop starts the chain from the whole picture again.
    engine.setVisibility(false, crop);
    EXPECT_EQ(leak->getLightLeakImage()->width(), 40);
    EXPECT_EQ(engine.getFinalImageSize(), (Util::Size{40, 20}));
}

TEST_F(TextureLayerTest, PlanningRecordsReadsNoTexture) {
    DarkroomTextureLayer::forgetCachedTextures();
    const int64_t before = DarkroomTextureLayer::textureDecodeCount();
    // Records are planned by the registry alone: no engine, no texture.
    std::vector<LayerInformationRef> records;
    LayerKinds::addToRecords(records, kLayerLightLeak, "2");
    LayerInformationRef planned = LayerKinds::addToRecords(records, kLayerLightLeak, "1");
    EXPECT_EQ(DarkroomTextureLayer::textureDecodeCount(), before);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(planned, records[0]);
    EXPECT_EQ(planned->getInt("lightleakid"), 1);
    EXPECT_TRUE(LayerKinds::checkRecord(*planned).empty());
    // A layer made from the record reads its texture.
    loadNegative(30, 20);
    engine.createLayersFromPrint(records);
    auto layer = std::dynamic_pointer_cast<DarkroomTextureLayer>(engine.getLayerAtPosition(0));
    ASSERT_TRUE(layer);
    EXPECT_TRUE(layer->getTextureImage());
    EXPECT_EQ(DarkroomTextureLayer::textureDecodeCount(), before + 1);
}
