// The darkroom's toolbar geometry, shared by the engine, the date stamp and
// the screens.
#include <gtest/gtest.h>

#include "foundation/DarkroomGeometry.h"
#include "foundation/Settings.h"
#include "support/TestSupport.h"

using namespace halvane;

class DarkroomGeometryTest : public test::IsolatedHomeTest {
protected:
    void SetUp() override {
        IsolatedHomeTest::SetUp();
        Settings::reloadInstanceForTesting();
        Util::setScreenModel(ScreenModel{});
    }
    void TearDown() override {
        Util::setScreenModel(ScreenModel{});
        IsolatedHomeTest::TearDown();
    }
};

TEST_F(DarkroomGeometryTest, BoxesFollowTheScreenTheInsetAndTheFilmToolbar) {
    struct Case {
        double width, height, inset, film;
        double fitHeight;   // height - inset - (inset + 60 + 10 + film)
        int host;           // int(inset + 250)
        double viewHeight;  // height - (inset + 10) - (host + 10)
    } cases[] = {
        {414, 896, 0, 0, 826, 250, 626},
        {414, 896, 34, 0, 758, 284, 558},
        {414, 896, 0, 72, 754, 250, 626},
        {414, 896, 34, 72, 686, 284, 558},
        {390, 844, 37.5, 66, 633, 287, 499.5},
        {800, 600, 20.25, 50.5, 439, 270, 289.75},
    };
    for (const auto& c : cases) {
        const DarkroomGeometry g(c.width, c.height, c.inset, c.film);
        EXPECT_EQ(g.displayFitBox(), (Util::Size{c.width, c.fitHeight})) << c.inset << " " << c.film;
        EXPECT_EQ(g.toolbarHostHeight(), c.host) << c.inset;
        EXPECT_EQ(g.imageViewBox(), (Util::Size{c.width, c.viewHeight})) << c.inset;
    }
    // A 4:3 photograph in the default window fills the width.
    EXPECT_EQ(DarkroomGeometry::defaultWindow().imageViewSizeForPicture(4000, 3000), (Util::Size{414, 310}));
    EXPECT_EQ(DarkroomGeometry::defaultWindow().imageViewSizeForPicture(3000, 4000), (Util::Size{414, 552}));
}

TEST_F(DarkroomGeometryTest, CurrentReadsTheWindowAndStoredInsetWhileTheDefaultWindowNeverDoes) {
    Settings::getInstance().setInsetHeight(44);
    ScreenModel screen;
    screen.width = 500;
    screen.height = 1000;
    Util::setScreenModel(screen);

    const DarkroomGeometry current = DarkroomGeometry::current(60);
    EXPECT_EQ(current, DarkroomGeometry(500, 1000, 44, 60));
    EXPECT_EQ(current.displayFitBox(), (Util::Size{500, 1000 - 44 - (44 + 60 + 10 + 60)}));

    const DarkroomGeometry window = DarkroomGeometry::defaultWindow(60);
    EXPECT_EQ(window, DarkroomGeometry(414, 896, 0, 60));
    EXPECT_EQ(window.displayFitBox(), (Util::Size{414, 896 - 0 - (0 + 60 + 10 + 60)}));
}
