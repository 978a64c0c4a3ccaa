// The darkroom's actual pixels: bands of a print developed on request equal
// the rows of the saved picture, whether the print goes band by band or not.
#include <cstring>

#include <gtest/gtest.h>

#include "film/FilmEngine.h"
#include "film/FilmLook.h"
#include "foundation/DarkroomGeometry.h"
#include "foundation/Settings.h"
#include "layers/DarkroomCropLayer.h"
#include "layers/LayerEngine.h"
#include "platform/Paths.h"
#include "print/DateStamp.h"
#include "print/Development.h"
#include "print/RegionDevelopment.h"
#include "PrintFixtures.h"
#include "support/TestSupport.h"

using namespace halvane;

namespace {

using namespace printtest;

// Both the saved picture and the bands stamp this same text, so the date pixels can match.
const std::string kDate = "'24 05 17";

class RegionDevelopmentTest : public test::IsolatedHomeTest {
protected:
    void SetUp() override {
        IsolatedHomeTest::SetUp();
        Settings::reloadInstanceForTesting();
        // Develops with the shipped films and textures.
        Paths::setResourceFolder(HALVANE_RESOURCE_DIR);
        FilmEngine::getInstance().loadAndInitAllFilms();
        FilmLook::setGrainEnabled(true);
    }
    void TearDown() override {
        Paths::setResourceFolder("");
        IsolatedHomeTest::TearDown();
    }

    // The saved picture: developed layer by layer, stamped where the darkroom shows the date.
    static BitmapRef saved(const PrintRef& print, const BitmapRef& photo, const DarkroomViewGeometry& view) {
        LayerEngine engine;
        engine.addNegativeWithoutFitting(photo);
        Development::Options options;
        options.restoreEngine = false;
        options.postProgress = false;
        // The date text and view are the ones given to the region, so the stamp lands on the same
        // pixels.
        options.dateText = kDate;
        options.dateView = view;
        return Development(engine, print, options).developNow();
    }
};

} // namespace

TEST_F(RegionDevelopmentTest, EveryBandEqualsTheSavedPicturesRows) {
    struct Case {
        const char* name;
        std::vector<LayerRequest> layers;
        std::optional<CropRequest> crop;
        bool byBands;
    };
    // byBands is the choice the region must make: halation still goes by bands, while sharpen and
    // the straightened crop do not. Every case must still give the saved picture's rows.
    const std::vector<Case> cases = {
        {"film, leak, dust, exposure, vignette, date and a crop",
         {{kLayerFilm, "1", {}},
          {kLayerLightLeak, "3", 0.7},
          {kLayerDust, "2", 1.0},
          {kLayerExposure, "", 0.3},
          {kLayerVignette, "", 1.0},
          {kLayerDate, "", {}}},
         CropRequest{0.05, 0.1, 0.9, 0.8, 0.0},
         true},
        {"no layers", {}, {}, true},
        {"halation reads rows beyond its band", {{kLayerFilm, "1", {}}, {kLayerHalation, "", 0.8}, {kLayerDate, "", {}}}, {}, true},
        {"sharpen reads its neighbours", {{kLayerFilm, "1", {}}, {kLayerSharpen, "", 0.8}, {kLayerDate, "", {}}}, {}, false},
        {"a straightened crop", {{kLayerFilm, "81", {}}}, CropRequest{0.1, 0.1, 0.8, 0.8, 0.05}, false},
    };
    // An odd size, so the last band is a short one.
    const BitmapRef photo = makePhoto(1030, 517); // wide enough for bands of 64 rows with textures
    const DarkroomViewGeometry view{414.0, 300.0, 455.0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PrintRef print = makePrint(c.layers, c.crop);
        std::string why;
        // A band height of 64 is asked for; the checks below read the height back from bandRows().
        auto region = RegionDevelopment::make({print, photo, kDate, view, 64}, &why);
        ASSERT_TRUE(region) << why;
        EXPECT_EQ(region->byBands(), c.byBands);
        const BitmapRef expected = saved(print, photo, view);
        ASSERT_TRUE(expected);
        ASSERT_EQ(region->width(), expected->width());
        ASSERT_EQ(region->height(), expected->height());
        // At least two bands are needed, so that the joins between bands are checked.
        ASSERT_GT(region->bandCount(), 1);
        // Asked out of order, as panning does.
        for (int index = region->bandCount() - 1; index >= 0; --index) {
            SCOPED_TRACE(index);
            const BitmapRef band = region->developBand(index);
            ASSERT_TRUE(band);
            // The last band is short: with bands of 64 and 517 rows, index 8 starts at row 512 and
            // holds 5 rows.
            const int top = index * region->bandRows();
            ASSERT_EQ(band->height(), std::min(region->bandRows(), expected->height() - top));
            for (int j = 0; j < band->height(); ++j)
                ASSERT_EQ(0, std::memcmp(band->row(j), expected->row(top + j), band->rowBytes())) << "row " << top + j;
        }
        // Indices past either end give nothing.
        EXPECT_FALSE(region->developBand(region->bandCount()));
        EXPECT_FALSE(region->developBand(-1));
    }
}

TEST_F(RegionDevelopmentTest, ACancelledRequestGivesNothingAndNoPhotographIsAnError) {
    const PrintRef print = makePrint({{kLayerFilm, "1", {}}});
    std::string why;
    // No date text, view or band height is given here.
    auto region = RegionDevelopment::make({print, makePhoto(200, 300), {}, {}}, &why);
    ASSERT_TRUE(region) << why;
    CancelToken cancel;
    cancel.cancel();
    // A cancelled token gives no band, and the same region then still develops band 0.
    EXPECT_FALSE(region->developBand(0, cancel));
    EXPECT_TRUE(region->developBand(0));

    // Without a photograph, make refuses and says why.
    EXPECT_FALSE(RegionDevelopment::make({print, nullptr, {}, {}}, &why));
    EXPECT_FALSE(why.empty());
}
