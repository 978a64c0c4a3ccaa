// Full-resolution development of a stack, one layer per step.
#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "film/FilmEngine.h"
#include "layers/DarkroomCropLayer.h"
#include "layers/DarkroomFilmLayer.h"
#include "layers/DarkroomTextureLayer.h"
#include "foundation/Settings.h"
#include "layers/LayerEngine.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/PngCodec.h"
#include "print/Development.h"
#include "print/DevelopmentJob.h"
#include "print/PrintParser.h"
#include "support/TestSupport.h"

using namespace halvane;

namespace {

BitmapRef filled(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    auto bitmap = Bitmap::createUninitialized(w, h);
    for (size_t i = 0; i < bitmap->byteCount(); i += 4) {
        bitmap->data()[i] = r, bitmap->data()[i + 1] = g, bitmap->data()[i + 2] = b, bitmap->data()[i + 3] = 255;
    }
    return bitmap;
}

// A tiny resource folder: one film with an identity lookup, flat grain, a
// light leak and a bokeh texture.
void writeResources(const test::TempDir& dir) {
    test::writeFile(dir.file("filmer.xml"),
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<films>\n\t\t<film package=\"Color\" "
                    "manufacturer=\"Kodak\" filmid=\"5\" filmname=\"Test 400\" iso=\"400\" changediso=\"0\" "
                    "favorite=\"NO\" />\n</films>");
    test::writeFile(dir.file("lut_5.png"), *encodePng(*test::identityLutImage()));
    test::writeFile(dir.file("grain_400.png"), *encodePng(*filled(32, 32, 128, 128, 128)));
    test::writeFile(dir.file("light_leak_1.png"), *encodePng(*filled(300, 200, 120, 40, 0)));
    test::writeFile(dir.file("bokeh_3.jpg"), *encodeJpeg(*filled(300, 200, 0, 30, 90), 0.9));
}

struct LayerSummary {
    int type;
    double value;
    bool visible;
    bool operator==(const LayerSummary&) const = default;
};

std::vector<LayerSummary> summary(const LayerEngine& engine) {
    std::vector<LayerSummary> out;
    for (int i = 0; i < engine.getNumberOfLayers(); ++i) {
        auto layer = engine.getLayerAtPosition(i);
        out.push_back({layer->getLayerType(), layer->getFilterValue(), layer->getVisible()});
    }
    return out;
}

class DevelopmentTest : public test::IsolatedHomeTest {
protected:
    void SetUp() override {
        IsolatedHomeTest::SetUp();
        Settings::reloadInstanceForTesting();
        writeResources(resources_);
        Paths::setResourceFolder(resources_.path());
        FilmEngine::getInstance().loadAndInitAllFilms();
        engine_.setDisplayFitBox({100, 100});
        NotificationCenter::defaultCenter().addObserver(this, "LayerEngineIsProcessingLayer",
                                                        [this](const Notification& n) {
                                                            progress_.push_back(std::any_cast<std::string>(n.object));
                                                        });
    }
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(this);
        Paths::setResourceFolder("");
        IsolatedHomeTest::TearDown();
    }
    void add(int type, const std::string& data, std::optional<double> value = {}) {
        auto layer = engine_.createOrReuseLayerOfType(type, data);
        ASSERT_TRUE(layer);
        if (value) layer->setFilterValue(*value);
        engine_.useAnyChangesInCurrentEditingLayer();
    }
    test::TempDir resources_;
    LayerEngine engine_;
    std::vector<std::string> progress_;
};

} // namespace

TEST_F(DevelopmentTest, DevelopsAtFullSizeWithProgressAndLeavesTheStackAsItWas) {
    engine_.addNegativeToLayerEngine(filled(400, 300, 100, 100, 100));
    add(10, "5");
    add(11, "1", 0.5);
    add(1, "", 1.0);
    auto before = summary(engine_);

    Development development(engine_, {});
    BitmapRef developed = development.developNow();
    ASSERT_TRUE(developed);
    EXPECT_EQ(developed->width(), 400);
    EXPECT_EQ(developed->height(), 300);
    EXPECT_EQ(progress_, (std::vector<std::string>{"1_3", "2_3", "3_3"}));
    EXPECT_EQ(summary(engine_), before);
    // Light leak at half strength, then +1 EV: (100 + 0.5 * screen) * 2.
    const uint8_t* p = developed->pixel(200, 150);
    double leak = 100 + 0.5 * (120 - 100 * 120 / 255.0);
    EXPECT_NEAR(p[0], std::min(255.0, 2 * leak), 3);
    EXPECT_NEAR(p[2], 200, 3);
}

TEST_F(DevelopmentTest, ACropFirstSizesEveryTextureToTheCroppedPicture) {
    engine_.addNegativeToLayerEngine(filled(400, 300, 60, 60, 60));
    add(9, "");
    auto crop = std::dynamic_pointer_cast<DarkroomCropLayer>(engine_.getCropLayer());
    ASSERT_TRUE(crop);
    crop->setCropProcRect({0.25, 0.1, 0.5, 0.5});
    engine_.useAnyChangesInCurrentEditingLayer();
    add(10, "5");
    add(16, "3");
    add(11, "1");
    Development development(engine_, {});
    BitmapRef developed = development.developNow();
    ASSERT_TRUE(developed);
    EXPECT_EQ(developed->width(), 200);
    EXPECT_EQ(developed->height(), 150);
}

TEST_F(DevelopmentTest, EmptyStackSavesThePhotographUnchangedWithoutProgress) {
    auto photo = filled(64, 48, 10, 200, 30);
    photo->pixel(5, 5)[0] = 250;
    engine_.addNegativeToLayerEngine(photo);
    Development development(engine_, {});
    BitmapRef developed = development.developNow();
    ASSERT_TRUE(developed);
    ASSERT_EQ(developed->byteCount(), photo->byteCount());
    EXPECT_TRUE(std::equal(photo->data(), photo->data() + photo->byteCount(), developed->data()));
    EXPECT_TRUE(progress_.empty());
}

TEST_F(DevelopmentTest, DateLayerStampsTheBottomRightOnly) {
    engine_.addNegativeToLayerEngine(filled(828, 620, 30, 30, 30));
    add(15, "");
    Development::Options options;
    options.dateText = "'24 05 17";
    options.dateView = DarkroomViewGeometry{414, 414, 310};
    Development development(engine_, options);
    BitmapRef developed = development.developNow();
    ASSERT_TRUE(developed);
    int changedLeft = 0, changedRight = 0;
    for (int y = 0; y < developed->height(); ++y)
        for (int x = 0; x < developed->width(); ++x)
            if (developed->pixel(x, y)[0] != 30) (x < 828 / 2 || y < 620 * 3 / 4 ? changedLeft : changedRight)++;
    EXPECT_EQ(changedLeft, 0);
    EXPECT_GT(changedRight, 100);
}

TEST_F(DevelopmentTest, StoredEditReopensWithOrderValuesVisibilityAndForeignKeys) {
    engine_.addNegativeToLayerEngine(filled(120, 90, 90, 90, 90));
    add(10, "5");
    add(11, "1", 0.25);
    add(16, "3", 0.5);
    add(1, "", 3.5);  // beyond the slider's range: kept as stored
    engine_.setVisibility(false, engine_.getLayerAtPosition(2));
    auto print = Development::updateCurrentPrintWithDataFromLayerEngine(engine_);
    print->getLayerInformationArray()[1]->setNumber("contrast", 3);

    auto parsed = PrintParser::parseXMLFromData(print->getXML())->getPrint();
    ASSERT_TRUE(parsed);
    LayerEngine reopened;
    reopened.setDisplayFitBox({100, 100});
    reopened.addNegativeToLayerEngine(filled(120, 90, 90, 90, 90));
    reopened.createLayersFromPrint(parsed->getLayerInformationArray());
    EXPECT_EQ(summary(reopened), summary(engine_));
    EXPECT_EQ(reopened.getLayerAtPosition(3)->getFilterValue(), 3.5);
    EXPECT_EQ(reopened.getLayerAtPosition(2)->getLayerInformation()->getInt("bokehid"), 3);
    EXPECT_FALSE(reopened.getLayerAtPosition(2)->getVisible());
    // Saved again, the key no layer of ours writes is still there.
    auto records = reopened.getAllLayersInformation();
    Print resaved;
    resaved.getLayerInformationArray() = records;
    EXPECT_NE(resaved.getXML().find("<contrast value=\"3.000000\" />"), std::string::npos);
}

TEST_F(DevelopmentTest, StepsRunOnTheMainQueueWithPausesBetween) {
    auto loop = std::make_shared<RunLoop>(1);
    Dispatch::setBackend(loop);
    engine_.addNegativeToLayerEngine(filled(80, 60, 100, 100, 100));
    add(10, "5");
    add(1, "", -1.0);
    Development::Options options;
    options.stepDelaySeconds = 0.05;
    Development development(engine_, options);
    BitmapRef developed;
    int calls = 0;
    auto start = std::chrono::steady_clock::now();
    development.start([&](BitmapRef picture) {
        developed = picture;
        ++calls;
    });
    EXPECT_TRUE(loop->runUntil([&] { return calls == 1; }, 5.0));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
    loop->runFor(0.1);
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(developed);
    EXPECT_NEAR(developed->pixel(10, 10)[0], 50, 2);
    EXPECT_EQ(progress_, (std::vector<std::string>{"1_2", "2_2"}));
    Dispatch::setBackend(nullptr);
}

TEST_F(DevelopmentTest, ACropFirstMakesGrainAndTexturesAtTheCroppedSize) {
    engine_.addNegativeToLayerEngine(filled(400, 300, 60, 60, 60));
    add(kLayerCrop, "");
    auto crop = std::dynamic_pointer_cast<DarkroomCropLayer>(engine_.getCropLayer());
    crop->setCropProcRect({0.25, 0.1, 0.5, 0.5});
    engine_.useAnyChangesInCurrentEditingLayer();
    add(kLayerFilm, "5");
    add(kLayerBokeh, "3");
    add(kLayerLightLeak, "1");
    // What each step's layer made from its record, before it renders.
    std::map<int, std::pair<int, int>> made;
    Development::Options options;
    options.stepLayerMade = [&](const DarkroomLayerRef& layer) {
        BitmapRef texture;
        if (auto film = std::dynamic_pointer_cast<DarkroomFilmLayer>(layer)) texture = film->getGrainImage();
        if (auto other = std::dynamic_pointer_cast<DarkroomTextureLayer>(layer)) texture = other->getTextureImage();
        if (texture) made[layer->getLayerType()] = {texture->width(), texture->height()};
    };
    Development development(engine_, options);
    BitmapRef developed = development.developNow();
    ASSERT_TRUE(developed);
    EXPECT_EQ(developed->width(), 200);
    EXPECT_EQ(developed->height(), 150);
    const std::pair<int, int> cropped{200, 150};
    EXPECT_EQ(made, (std::map<int, std::pair<int, int>>{
                        {kLayerFilm, cropped}, {kLayerLightLeak, cropped}, {kLayerBokeh, cropped}}));
}

namespace {

bool samePixels(const BitmapRef& a, const BitmapRef& b) {
    return a && b && a->width() == b->width() && a->height() == b->height() &&
           std::equal(a->data(), a->data() + a->byteCount(), b->data());
}

} // namespace

TEST_F(DevelopmentTest, AHiddenLayerOfAnyKindDevelopsAsIfAbsent) {
    auto photo = filled(160, 120, 120, 90, 60);
    struct Case {
        int code;
        const char* data;
    };
    for (Case c : {Case{kLayerExposure, ""}, Case{kLayerContrast, ""}, Case{kLayerVibrance, ""},
                   Case{kLayerSaturation, ""}, Case{kLayerSharpen, ""}, Case{kLayerTemperature, ""},
                   Case{kLayerTint, ""}, Case{kLayerVignette, ""}, Case{kLayerCrop, ""}, Case{kLayerFilm, "5"},
                   Case{kLayerLightLeak, "1"}, Case{kLayerHighlight, ""}, Case{kLayerShadow, ""},
                   Case{kLayerBokeh, "3"}, Case{kLayerDate, ""}}) {
        SCOPED_TRACE(c.code);
        LayerEngine plain, hidden;
        // Over another layer, so the stack is not empty without it.
        const int base = c.code == kLayerFilm ? kLayerExposure : kLayerFilm;
        for (LayerEngine* e : {&plain, &hidden}) {
            e->setDisplayFitBox({100, 100});
            e->addNegativeToLayerEngine(photo);
            e->createOrReuseLayerOfType(base, "5");
            e->useAnyChangesInCurrentEditingLayer();
        }
        auto layer = hidden.createOrReuseLayerOfType(c.code, c.data);
        ASSERT_TRUE(layer);
        if (auto crop = std::dynamic_pointer_cast<DarkroomCropLayer>(layer)) crop->setCropProcRect({0, 0, 0.5, 0.5});
        layer->setFilterValue(layer->getFilterMaxValue());
        hidden.useAnyChangesInCurrentEditingLayer();
        hidden.setVisibility(false, layer);

        Development::Options options;
        options.dateText = "'24 05 17";
        BitmapRef withHidden = Development(hidden, options).developNow();
        BitmapRef without = Development(plain, options).developNow();
        EXPECT_TRUE(samePixels(withHidden, without));
        // The stored edit keeps the hidden layer, hidden.
        auto print = Development::updateCurrentPrintWithDataFromLayerEngine(hidden);
        ASSERT_EQ(print->getLayerInformationArray().size(), 2u);
        for (int i = 0; i < hidden.getNumberOfLayers(); ++i) {
            if (hidden.getLayerAtPosition(i)->getLayerType() == c.code) {
                EXPECT_FALSE(hidden.getLayerAtPosition(i)->getVisible());
            }
        }
    }
}

TEST_F(DevelopmentTest, ALayerThatMakesNoPictureStopsWithAClearError) {
    engine_.addNegativeToLayerEngine(filled(64, 48, 10, 20, 30));
    add(kLayerExposure, "", 0.5);
    auto print = Development::updateCurrentPrintWithDataFromLayerEngine(engine_);
    auto broken = std::make_shared<LayerInformation>();
    broken->setNumber("layertype", kLayerFilm);
    broken->setNumber("filmid", 999);  // no such film: no lookup, no picture
    broken->setString("layerName", "Film");
    print->getLayerInformationArray().push_back(broken);
    Development development(engine_, print, {});
    EXPECT_FALSE(development.developNow());
    EXPECT_NE(development.error().find("layer 2 of 2 (Film) made no picture"), std::string::npos)
        << development.error();
}

class DevelopmentJobTest : public DevelopmentTest {
protected:
    void SetUp() override {
        DevelopmentTest::SetUp();
        loop_ = std::make_shared<RunLoop>(2);
        Dispatch::setBackend(loop_);
    }
    void TearDown() override {
        Dispatch::setBackend(nullptr);
        DevelopmentTest::TearDown();
    }
    std::shared_ptr<RunLoop> loop_;
};

TEST_F(DevelopmentJobTest, DevelopsOffTheMainThreadWithProgressAndLeavesTheEngineAlone) {
    auto photo = filled(300, 200, 100, 100, 100);
    engine_.addNegativeToLayerEngine(photo);
    add(kLayerFilm, "5");
    add(kLayerLightLeak, "1", 0.5);
    add(kLayerExposure, "", 1.0);
    BitmapRef expected = Development(engine_, {}).developNow();
    progress_.clear();
    auto before = summary(engine_);

    auto print = Development::updateCurrentPrintWithDataFromLayerEngine(engine_);
    std::vector<std::string> reported;
    std::optional<DevelopmentJob::Outcome> outcome;
    auto job = DevelopmentJob::start(
        *print, photo, {}, [&](const DevelopmentJob::Progress& p) { reported.push_back(DevelopmentJob::progressText(p)); },
        [&](const DevelopmentJob::Outcome& o) { outcome = o; });
    ASSERT_TRUE(loop_->runUntil([&] { return outcome.has_value(); }, 10.0));
    ASSERT_TRUE(outcome->picture) << outcome->error;
    EXPECT_TRUE(samePixels(outcome->picture, expected));
    EXPECT_EQ(reported, (std::vector<std::string>{"1_3", "2_3", "3_3"}));
    EXPECT_EQ(progress_, reported);
    EXPECT_EQ(summary(engine_), before);
}

TEST_F(DevelopmentJobTest, ACancelledJobGivesNothing) {
    auto photo = filled(2000, 1500, 100, 100, 100);
    engine_.addNegativeToLayerEngine(photo);
    add(kLayerFilm, "5");
    add(kLayerVignette, "");
    add(kLayerSharpen, "");
    auto print = Development::updateCurrentPrintWithDataFromLayerEngine(engine_);
    std::optional<DevelopmentJob::Outcome> outcome;
    auto job = DevelopmentJob::start(*print, photo, {}, {}, [&](const DevelopmentJob::Outcome& o) { outcome = o; });
    job->cancel();
    ASSERT_TRUE(loop_->runUntil([&] { return outcome.has_value(); }, 10.0));
    EXPECT_TRUE(outcome->cancelled);
    EXPECT_FALSE(outcome->picture);
    EXPECT_TRUE(outcome->error.empty());
    EXPECT_TRUE(progress_.empty());
}
