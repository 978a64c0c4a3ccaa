// The date imprint on a developed picture.
#include <chrono>
#include <cstring>
#include <optional>

#include <gtest/gtest.h>

#include "foundation/Settings.h"
#include "foundation/Util.h"
#include "layers/DarkroomLayer.h"
#include "layers/LayerEngine.h"
#include "print/DateStamp.h"
#include "print/Development.h"
#include "support/TestSupport.h"

using namespace halvane;

class DateStampTest : public test::IsolatedHomeTest {
protected:
    void SetUp() override {
        IsolatedHomeTest::SetUp();
        Settings::reloadInstanceForTesting();
        Util::setScreenModel(ScreenModel{});
    }
};

TEST_F(DateStampTest, DefaultWindowGeometry) {
    // 414 x 896 points, inset 37.5: the photograph fits 414 x (896 - 47.5 - 297).
    auto landscape = DarkroomViewGeometry::forPicture(4000, 3000);
    EXPECT_EQ(landscape.imageViewWidth, 414);
    EXPECT_EQ(landscape.imageViewHeight, 310);
    auto portrait = DarkroomViewGeometry::forPicture(3000, 4000);
    EXPECT_EQ(portrait.imageViewHeight, 551);
}

TEST_F(DateStampTest, GeometryOfAGivenWindowIgnoresTheStoredInset) {
    Settings::getInstance().setInsetHeight(120);
    // Default window, inset 0: the photograph fits 414 x (896 - 10 - 260).
    auto landscape = DarkroomViewGeometry::forPicture(4000, 3000, DarkroomGeometry::defaultWindow());
    EXPECT_EQ(landscape.screenWidth, 414);
    EXPECT_EQ(landscape.imageViewWidth, 414);
    EXPECT_EQ(landscape.imageViewHeight, 310);
    auto tall = DarkroomViewGeometry::forPicture(1000, 4000, DarkroomGeometry::defaultWindow());
    EXPECT_EQ(tall.imageViewHeight, 626);
    // The program's window takes the stored inset: 896 - 130 - 380.
    EXPECT_EQ(DarkroomViewGeometry::forPicture(1000, 4000).imageViewHeight, 386);
}

TEST_F(DateStampTest, StampSitsAtTheBottomRightInOrangeScaledWithThePicture) {
    auto photo = Bitmap::createUninitialized(2070, 1550);
    for (size_t i = 0; i < photo->byteCount(); i += 4) {
        photo->data()[i] = photo->data()[i + 1] = photo->data()[i + 2] = 20;
        photo->data()[i + 3] = 255;
    }
    DarkroomViewGeometry view{414, 414, 310};  // k = 5
    auto stamped = DateStamp::stampDate(photo, "'24 05 17", view);
    ASSERT_TRUE(stamped);
    ASSERT_EQ(stamped->width(), 2070);
    ASSERT_EQ(stamped->height(), 1550);
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
    bool orange = false;
    for (int y = 0; y < stamped->height(); ++y)
        for (int x = 0; x < stamped->width(); ++x) {
            const uint8_t* p = stamped->pixel(x, y);
            if (p[0] == 20 && p[1] == 20 && p[2] == 20) continue;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
            orange |= p[0] == 255 && p[1] == 162 && p[2] == 0;
        }
    EXPECT_TRUE(orange);
    // Right edge 22.5 points (x5) in from the right; label centre 11.25 points above the bottom.
    EXPECT_NEAR(maxX, 2070 - 5 * 22.5, 12);
    EXPECT_GT(minX, 2070 / 2);
    EXPECT_NEAR((minY + maxY) / 2.0, 1550 - 5 * 11.25, 12);
    EXPECT_LT(maxY, 1550);
}

TEST_F(DateStampTest, DarkroomShowsTheCreationDateUnlessItIsMissingOrAPlaceholder) {
    using std::chrono::seconds;
    using TimePoint = DateStamp::TimePoint;
    const TimePoint now = TimePoint(seconds(1715900000));
    struct Case {
        std::optional<TimePoint> created;
        TimePoint shown;
    } cases[] = {
        {std::nullopt, now},
        {TimePoint(seconds(0)), now},
        {TimePoint(seconds(9)), now},
        {TimePoint(seconds(9)) + std::chrono::milliseconds(999), now},
        {TimePoint(seconds(-3600)), now},
        {TimePoint(seconds(10)), TimePoint(seconds(10))},
        {TimePoint(seconds(1600000000)), TimePoint(seconds(1600000000))},
        {now + seconds(86400), now + seconds(86400)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateStamp::dateToShow(c.created, now), c.shown)
            << (c.created ? std::chrono::duration_cast<seconds>(c.created->time_since_epoch()).count() : -1);
}

TEST_F(DateStampTest, WithoutAVisibleDateLayerNoStampIsDrawnAnywhere) {
    enum class Date { None, Hidden, Shown };
    for (Date date : {Date::None, Date::Hidden, Date::Shown}) {
        auto photo = Bitmap::createUninitialized(828, 620);
        for (size_t i = 0; i < photo->byteCount(); i += 4) {
            photo->data()[i] = photo->data()[i + 1] = photo->data()[i + 2] = 30;
            photo->data()[i + 3] = 255;
        }
        LayerEngine engine;
        engine.setDisplayFitBox({100, 100});
        engine.addNegativeToLayerEngine(photo);
        if (date != Date::None) {
            DarkroomLayerRef layer = engine.createOrReuseLayerOfType(kLayerDate, "");
            ASSERT_TRUE(layer);
            if (date == Date::Hidden) engine.setVisibility(false, layer);
        }
        Development::Options options;
        options.dateText = "'24 05 17";
        options.dateView = DarkroomViewGeometry{414, 414, 310};
        Development development(engine, options);
        BitmapRef developed = development.developNow();
        ASSERT_TRUE(developed);
        int changed = 0;
        for (int y = 0; y < developed->height(); ++y)
            for (int x = 0; x < developed->width(); ++x)
                if (std::memcmp(developed->pixel(x, y), photo->pixel(x, y), 4) != 0) ++changed;
        // The shown date is the control: the stamp can be drawn here.
        if (date == Date::Shown) EXPECT_GT(changed, 100);
        else EXPECT_EQ(changed, 0) << (date == Date::None ? "no date layer" : "a hidden date layer");
    }
}
