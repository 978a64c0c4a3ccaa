// The film layer: its look, names, grain reuse and record.
#include "film/FilmEngine.h"
#include "layers/DarkroomFilmLayer.h"
#include "layers/LayerTestSupport.h"

using namespace halvane;
using namespace halvane::test;

using FilmLayerTest = LayerTest;

TEST_F(FilmLayerTest, NamesAndAnalytics) {
    loadNegative(16, 8);
    struct Case {
        int id;
        const char* name;
        const char* analytics;
    } cases[] = {{1, "Kodak Portra 400", "LAYER_FILM_color"},
                 {2, "Superia 400", "LAYER_FILM_color"},
                 {3, "Ilford HP5 100", "LAYER_FILM_bw"}};
    for (const Case& c : cases) {
        auto film = DarkroomFilmLayer::initWithFilm(c.id, &engine);
        EXPECT_EQ(film->getLayerName(), c.name);
        EXPECT_EQ(film->getAnalyticsNameForLayer(), c.analytics);
        EXPECT_EQ(film->getLayerType(), kLayerFilm);
        EXPECT_EQ(film->getLayerInformation()->getString("layerName"), "Film");
        EXPECT_EQ(film->getLayerInformation()->getInt("filmid"), c.id);
    }
    EXPECT_EQ(DarkroomFilmLayer(&engine).getLayerName(), "Film");
}

TEST_F(FilmLayerTest, IdentityLookAndMidGreyGrainKeepThePicture) {
    loadNegative(24, 12);
    auto film = DarkroomFilmLayer::initWithFilm(1, &engine);
    ASSERT_TRUE(film->getLutImage());
    ASSERT_TRUE(film->getGrainImage());
    EXPECT_EQ(film->getGrainImage()->width(), 24);
    const BitmapRef out = render(film->createFilterChain(engine.getNegative()));
    EXPECT_LE(maxDifference(out, render(engine.getNegative())), 2);
    EXPECT_EQ(film->getRenderCount(), 1);
}

TEST_F(FilmLayerTest, GrainIsKeptForTheSameIsoOnly) {
    loadNegative(16, 8);
    auto film = DarkroomFilmLayer::initWithFilm(1, &engine);  // ISO 400
    const BitmapRef grain400 = film->getGrainImage();
    film->recreateFilterData("2");  // another ISO 400 film
    EXPECT_EQ(film->getGrainImage(), grain400);
    EXPECT_EQ(film->getFilm()->getFilmId(), 2);
    film->recreateFilterData("3");  // ISO 100
    EXPECT_NE(film->getGrainImage(), grain400);

    // A film whose chosen ISO was changed gets its own grain.
    film->recreateFilterData("1");
    const BitmapRef again400 = film->getGrainImage();
    FilmRef portra = FilmEngine::getInstance().getFilmWithId(1);
    portra->setChangedIso(100);
    film->recreateFilterData("1");
    EXPECT_NE(film->getGrainImage(), again400);
    film->recreateFilterData("2");  // back to 400: the one grain of that ISO and size
    EXPECT_EQ(film->getGrainImage(), again400);
    portra->setChangedIso(0);
}

TEST_F(FilmLayerTest, RebuiltFromARecordAtTheCroppedSize) {
    loadNegative(16, 8);
    auto record = DarkroomFilmLayer::initWithFilm(2, &engine)->getLayerInformation()->copy();
    record->setImage("croppedimage", Bitmap::create(5, 7));
    auto film = engine.createLayerOfType(kLayerFilm);
    film->setLayerInformation(record);
    auto rebuilt = std::dynamic_pointer_cast<DarkroomFilmLayer>(film);
    EXPECT_EQ(rebuilt->getFilm()->getFilmId(), 2);
    EXPECT_EQ(rebuilt->getLayerName(), "Superia 400");
    EXPECT_EQ(rebuilt->getGrainImage()->width(), 5);
    EXPECT_EQ(rebuilt->getGrainImage()->height(), 7);
    EXPECT_TRUE(rebuilt->getLutImage());
    // The picture it receives decides: grain of the wrong size is remade.
    const BitmapRef out = render(rebuilt->createFilterChain(engine.getNegative()));
    EXPECT_EQ(out->width(), 16);
    EXPECT_EQ(out->height(), 8);
}
