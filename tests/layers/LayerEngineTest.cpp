// The layer stack: insertion rules, the edit cycle, caching and rebuilding from records.
#include <stdexcept>

#include "foundation/DarkroomGeometry.h"
#include "layers/DarkroomContrastLayer.h"
#include "layers/DarkroomCropLayer.h"
#include "layers/DarkroomDustLayer.h"
#include "layers/DarkroomExposureLayer.h"
#include "layers/DarkroomFilmLayer.h"
#include "layers/DarkroomLightLeakLayer.h"
#include "layers/DarkroomVignetteLayer.h"
#include "layers/LayerTestSupport.h"
#include "platform/Log.h"
#include "print/PrintParser.h"

using namespace halvane;
using namespace halvane::test;

namespace {

// Lists the layer type codes in stack order, position 0 first, so that a whole ordering can be
// checked in one assertion.
std::vector<int> types(const LayerEngine& engine) {
    std::vector<int> codes;
    for (int i = 0; i < engine.getNumberOfLayers(); ++i) codes.push_back(engine.getLayerAtPosition(i)->getLayerType());
    return codes;
}

// Collects each layer's render count in stack order. Comparing the counts before and after a
// remake shows which layers rendered again and which reused their cache.
std::vector<int> renderCounts(const LayerEngine& engine) {
    std::vector<int> counts;
    for (int i = 0; i < engine.getNumberOfLayers(); ++i) counts.push_back(engine.getLayerAtPosition(i)->getRenderCount());
    return counts;
}

// Builds a bare stored record that holds only its layer type. Callers add any other keys a test
// needs, such as a film or light leak id.
LayerInformationRef record(int code) {
    auto r = std::make_shared<LayerInformation>();
    r->setNumber("layertype", code);
    return r;
}

} // namespace

using LayerEngineTest = LayerTest;

// With no layers the chain ends at the negative. The display shows the fitted negative, while the
// final image keeps the full negative's own 40 by 30 size.
TEST_F(LayerEngineTest, EmptyStackShowsTheDisplayNegative) {
    loadNegative(40, 30);
    engine.remakeTargetChain();
    ASSERT_TRUE(display->image());
    EXPECT_EQ(maxDifference(render(display->image()), render(engine.getNegative())), 0);
    EXPECT_EQ(engine.getFinalImageSize(), (Util::Size{40, 30}));
    EXPECT_EQ(maxDifference(engine.getFinalImage(), render(engine.getFullNegative())), 0);
}

// The screen model is global. Scale 2 makes the fitted negative's pixel size differ from its point
// size, while the full negative keeps its 400 by 300 pixels.
TEST_F(LayerEngineTest, DisplayNegativeIsFittedToTheBoxAtTheScreenScale) {
    ScreenModel screen;
    screen.scale = 2.0;
    Util::setScreenModel(screen);
    engine.setDisplayFitBox({100, 100});
    engine.addNegativeToLayerEngine(flatPicture(400, 300, {50, 60, 70, 255}));
    EXPECT_EQ(engine.getFullNegative()->extent(), CIRect::make(0, 0, 400, 300));
    EXPECT_EQ(engine.getNegative()->extent(), CIRect::make(0, 0, 200, 150));  // 100 x 75 points at scale 2

    // The screen's fit box: width, and height less the inset and the toolbars.
    EXPECT_EQ(LayerEngine::displayFitBoxForScreen(0.0).width, screen.width);
    // The inset is the stored one (the formula with a non-zero inset is
    // tabled in the geometry's own test, where the settings are a test's own).
    screen.height = 844;
    // The fit box height follows the screen height, so the model is set again after the height
    // changes.
    Util::setScreenModel(screen);
    // The inset is read from the stored settings, so the expectation holds whatever they hold.
    // With an inset of 0 and a 66 toolbar the box is 844 - (60 + 10 + 66) = 708 high.
    const double inset = Util::adjustForiPhoneX();
    EXPECT_EQ(LayerEngine::displayFitBoxForScreen(66.0),
              (Util::Size{screen.width, 844 - inset - (inset + 60 + 10 + 66)}));
    // The engine's static helper and the geometry object must give the same box for the same
    // toolbar height.
    EXPECT_EQ(LayerEngine::displayFitBoxForScreen(66.0), DarkroomGeometry::current(66.0).displayFitBox());
}

// Checks the ordering rules. A crop always takes position 0, a light leak goes right after the
// crop, and other kinds are appended in request order. The film requested first therefore ends up
// behind the crop.
TEST_F(LayerEngineTest, InsertionRules) {
    loadNegative(20, 10);
    auto film = engine.createOrReuseLayerOfType(kLayerFilm, "1");
    engine.createOrReuseLayerOfType(kLayerExposure, "");
    engine.createOrReuseLayerOfType(kLayerCrop, "");
    EXPECT_EQ(types(engine), (std::vector<int>{kLayerCrop, kLayerFilm, kLayerExposure}));  // crop first
    engine.createOrReuseLayerOfType(kLayerLightLeak, "1");
    // The light leak goes right after the crop.
    EXPECT_EQ(types(engine), (std::vector<int>{kLayerCrop, kLayerLightLeak, kLayerFilm, kLayerExposure}));
    engine.createOrReuseLayerOfType(kLayerDust, "1");
    engine.createOrReuseLayerOfType(kLayerContrast, "");
    EXPECT_EQ(types(engine), (std::vector<int>{kLayerCrop, kLayerLightLeak, kLayerFilm, kLayerExposure, kLayerDust,
                                               kLayerContrast}));

    // Without a crop a light leak goes first.
    LayerEngine other;
    // addLayer keeps the same rules, so the light leak added after the exposure still lands in
    // front of it.
    other.addLayer(std::make_shared<DarkroomExposureLayer>());
    other.addLayer(std::make_shared<DarkroomLightLeakLayer>());
    EXPECT_EQ(types(other), (std::vector<int>{kLayerLightLeak, kLayerExposure}));

    // The same layer twice stays one entry; nothing for no layer.
    engine.addLayer(film);
    engine.addLayer(nullptr);
    // Six is the count from before the duplicate and the null were added.
    EXPECT_EQ(engine.getNumberOfLayers(), 6);
}

// A light leak inserted at position 1 pushes the exposure to position 2. The exposure's cache must
// be cleared because its input now comes from the new layer.
TEST_F(LayerEngineTest, LightLeakInsertionInvalidatesFromItsPlace) {
    loadNegative(20, 10);
    engine.createOrReuseLayerOfType(kLayerCrop, "");
    engine.createOrReuseLayerOfType(kLayerExposure, "");
    engine.remakeTargetChain();
    // The exposure must hold a cache before the insertion, or the later check would pass without
    // the insertion doing anything.
    ASSERT_TRUE(engine.getLayerAtPosition(1)->getCachedImage());
    engine.createOrReuseLayerOfType(kLayerLightLeak, "1");
    EXPECT_FALSE(engine.getLayerAtPosition(2)->getCachedImage());
}

// A new exposure starts outside edit mode, and committing it clears the working layer. Asking for
// the same kind again returns that same object, puts it in edit mode and makes it the working
// layer, and adds no entry.
TEST_F(LayerEngineTest, ReusingAKindEntersEditModeOnTheExistingLayer) {
    loadNegative(20, 10);
    auto first = engine.createOrReuseLayerOfType(kLayerExposure, "");
    EXPECT_FALSE(first->isEditMode());
    engine.useAnyChangesInCurrentEditingLayer();
    EXPECT_FALSE(engine.getCurrentWorkingLayer());

    auto again = engine.createOrReuseLayerOfType(kLayerExposure, "");
    EXPECT_EQ(again, first);
    EXPECT_TRUE(again->isEditMode());
    EXPECT_EQ(engine.getCurrentWorkingLayer(), first);
    EXPECT_EQ(engine.getNumberOfLayers(), 1);

    // A new texture starts in edit mode; unknown codes make nothing.
    EXPECT_TRUE(engine.createOrReuseLayerOfType(kLayerBokeh, "1")->isEditMode());
    // Codes 99 and 0 match no kind, so a null layer comes back.
    EXPECT_FALSE(engine.createOrReuseLayerOfType(99, ""));
    EXPECT_FALSE(engine.createOrReuseLayerOfType(0, ""));
}

// The contrast layer is committed first, so it survives. The exposure was created in this edit
// cycle, so cancelling removes it from the stack and drops its cache.
TEST_F(LayerEngineTest, CancellingANewLayerDeletesIt) {
    loadNegative(20, 10);
    engine.createOrReuseLayerOfType(kLayerContrast, "");
    engine.useAnyChangesInCurrentEditingLayer();
    auto exposure = engine.createOrReuseLayerOfType(kLayerExposure, "");
    exposure->setFilterValue(1.0);
    engine.cancelAnyChangesInCurrentEditingLayer();
    EXPECT_EQ(types(engine), (std::vector<int>{kLayerContrast}));
    EXPECT_FALSE(engine.getCurrentWorkingLayer());
    EXPECT_FALSE(exposure->getCachedImage());
}

// Cancelling an edit of an existing layer restores the value it had on entering edit mode. It must
// also bring back the same cached image object and the same final and displayed pixels.
TEST_F(LayerEngineTest, CancellingAnEditRestoresValueCacheAndTheLayersAfterIt) {
    loadNegative(32, 16);
    auto exposure = engine.createOrReuseLayerOfType(kLayerExposure, "");
    exposure->setFilterValue(0.5);
    engine.useAnyChangesInCurrentEditingLayer();
    engine.createOrReuseLayerOfType(kLayerContrast, "")->setFilterValue(1.5);
    engine.useAnyChangesInCurrentEditingLayer();
    // These snapshots are taken after both layers are committed. The cancel must bring back
    // exactly these.
    const CIImageRef cached = exposure->getCachedImage();
    const BitmapRef before = engine.getFinalImage();
    ASSERT_TRUE(cached && before);

    ASSERT_EQ(engine.createOrReuseLayerOfType(kLayerExposure, ""), exposure);
    exposure->setFilterValue(-1.5);
    engine.remakeTargetChain();
    // A difference above 20 shows the edit really changed the output, so the equality after
    // cancelling is not met by chance.
    EXPECT_GT(maxDifference(engine.getFinalImage(), before), 20);

    engine.cancelAnyChangesInCurrentEditingLayer();
    EXPECT_EQ(exposure->getFilterValue(), 0.5);
    EXPECT_EQ(exposure->getCachedImage(), cached);
    EXPECT_EQ(maxDifference(engine.getFinalImage(), before), 0);
    EXPECT_EQ(maxDifference(render(display->image()), before), 0);
    EXPECT_FALSE(engine.getCurrentWorkingLayer());
}

TEST_F(LayerEngineTest, ChangingTheLastLayerRendersOnlyThatLayer) {
    loadNegative(32, 16);
    for (int code : {kLayerExposure, kLayerContrast, kLayerVignette}) {
        engine.createOrReuseLayerOfType(code, "");
        engine.useAnyChangesInCurrentEditingLayer();
    }
    EXPECT_EQ(renderCounts(engine), (std::vector<int>{1, 1, 1}));  // each use remakes; appended layers have no cache
    // Changing the top layer re-renders only that layer, because the layers below keep their
    // caches: 1,1,1 becomes 1,1,2.
    engine.getLayerAtPosition(2)->setFilterValue(0.5);
    engine.remakeTargetChain();
    EXPECT_EQ(renderCounts(engine), (std::vector<int>{1, 1, 2}));
    // Changing position 0 invalidates that layer and every layer above it, so all three render
    // again: 2,2,3.
    engine.getLayerAtPosition(0)->setFilterValue(0.3);
    engine.remakeTargetChain();
    EXPECT_EQ(renderCounts(engine), (std::vector<int>{2, 2, 3}));
    engine.remakeTargetChain();  // nothing changed
    EXPECT_EQ(renderCounts(engine), (std::vector<int>{2, 2, 3}));
}

TEST_F(LayerEngineTest, HidingInvalidatesFromTheLayerAndTheChainSkipsIt) {
    loadNegative(32, 16);
    for (int code : {kLayerContrast, kLayerExposure, kLayerVignette}) {
        engine.createOrReuseLayerOfType(code, "");
        engine.useAnyChangesInCurrentEditingLayer();
    }
    // Values away from the defaults make the exposure's presence or absence visible in the output.
    engine.getLayerAtPosition(0)->setFilterValue(1.4);
    engine.getLayerAtPosition(1)->setFilterValue(1.0);
    engine.remakeTargetChain();
    auto exposure = engine.getLayerAtPosition(1);
    const int renders = exposure->getRenderCount();

    // setVisible(false) clears the caches from the hidden layer upward. The layer below keeps its
    // cache.
    exposure->setVisible(false);
    EXPECT_TRUE(engine.getLayerAtPosition(0)->getCachedImage());
    EXPECT_FALSE(exposure->getCachedImage());
    EXPECT_FALSE(engine.getLayerAtPosition(2)->getCachedImage());

    // The engine remakes the chain without the hidden layer, so the exposure does not render again
    // and only two layers count as visible.
    engine.setVisibility(false, exposure);
    EXPECT_EQ(exposure->getRenderCount(), renders);
    EXPECT_EQ(engine.getAllVisibleLayers().size(), 2u);

    // The same chain built without the hidden layer.
    LayerEngine plain;
    // The plain engine gets the same full negative and size, so its final image can be compared
    // pixel for pixel.
    plain.setDisplayFitBox({32, 16});
    plain.addNegativeToLayerEngine(render(engine.getFullNegative()));
    auto contrast = std::make_shared<DarkroomContrastLayer>();
    contrast->setFilterValue(1.4);
    plain.addLayer(contrast);
    plain.addLayer(std::make_shared<DarkroomVignetteLayer>());
    plain.remakeTargetChain();
    EXPECT_EQ(maxDifference(engine.getFinalImage(), plain.getFinalImage()), 0);

    // Coming back through the edit cycle makes it count again.
    engine.createOrReuseLayerOfType(kLayerExposure, "");
    // Entering edit mode on the hidden layer makes it visible again. Committing then remakes the
    // chain with it, so the output moves away from the plain chain.
    EXPECT_TRUE(exposure->getVisible());
    engine.useAnyChangesInCurrentEditingLayer();
    EXPECT_GT(maxDifference(engine.getFinalImage(), plain.getFinalImage()), 20);
}

// Deleting a layer drops the count to zero and updates the display exactly once, back to the
// fitted negative. The deleted layer also loses its cache.
TEST_F(LayerEngineTest, DeletingRemovesTheLayerAndRemakesTheChain) {
    loadNegative(20, 10);
    auto exposure = engine.createOrReuseLayerOfType(kLayerExposure, "");
    exposure->setFilterValue(1.0);
    engine.useAnyChangesInCurrentEditingLayer();
    const int shown = display->calls;
    engine.deleteLayer(exposure);
    EXPECT_EQ(engine.getNumberOfLayers(), 0);
    EXPECT_EQ(display->calls, shown + 1);
    EXPECT_EQ(maxDifference(render(display->image()), render(engine.getNegative())), 0);
    EXPECT_FALSE(exposure->getCachedImage());
}

// Records with codes 0 and 99 are skipped. The rest come back in stored order, without the
// insertion rules: the light leak stays behind the film instead of moving first. The film id comes
// from the "filmid" key.
TEST_F(LayerEngineTest, StoredStackComesBackInStoredOrderSkippingUnknownCodes) {
    loadNegative(20, 10);
    Print print;
    for (int code : {int(kLayerFilm), 0, int(kLayerLightLeak), 99, int(kLayerVibrance)})
        print.getLayerInformationArray().push_back(record(code));
    print.getLayerInformationArray()[0]->setNumber("filmid", 2);
    print.getLayerInformationArray()[2]->setNumber("lightleakid", 1);
    LogCapture log;
    engine.createLayersFromPrint(print.getLayerInformationArray());
    EXPECT_EQ(types(engine), (std::vector<int>{kLayerFilm, kLayerLightLeak, kLayerVibrance}));
    EXPECT_EQ(display->calls, 0);  // the caller remakes the chain
    EXPECT_EQ(std::dynamic_pointer_cast<DarkroomFilmLayer>(engine.getLayerAtPosition(0))->getFilm()->getFilmId(), 2);
}

// Runs the whole round trip: stack, records, print XML, parser, and a fresh engine. With no crop
// the light leak moves in front of the film and the exposure is appended, which gives the expected
// order.
TEST_F(LayerEngineTest, PrintRoundTripGivesTheSameStack) {
    loadNegative(48, 32);
    engine.createOrReuseLayerOfType(kLayerFilm, "2");
    engine.useAnyChangesInCurrentEditingLayer();
    engine.createOrReuseLayerOfType(kLayerLightLeak, "1")->setFilterValue(0.6);
    engine.useAnyChangesInCurrentEditingLayer();
    engine.createOrReuseLayerOfType(kLayerExposure, "")->setFilterValue(0.7);
    engine.useAnyChangesInCurrentEditingLayer();
    // Hides the film at position 1 so that visibility is part of the round trip.
    engine.getLayerAtPosition(1)->setVisible(false);
    engine.remakeTargetChain();

    Print print;
    // The engine's records replace the print's list before the print writes its XML.
    print.getLayerInformationArray() = engine.getAllLayersInformation();
    auto parser = PrintParser::parseXMLFromData(std::string_view(print.getXML()));
    ASSERT_TRUE(parser && parser->getPrint());

    LayerEngine reopened;
    reopened.setDisplayFitBox({48, 32});
    // The reopened engine gets the same fit box and full negative, so its final image can be
    // compared exactly.
    reopened.addNegativeToLayerEngine(render(engine.getFullNegative()));
    reopened.createLayersFromPrint(parser->getPrint()->getLayerInformationArray());
    reopened.remakeTargetChain();

    ASSERT_EQ(types(reopened), (std::vector<int>{kLayerLightLeak, kLayerFilm, kLayerExposure}));
    // Value, visibility, uuid and name must survive for each position. The streamed index names
    // the position that failed.
    for (int i = 0; i < 3; ++i) {
        auto a = engine.getLayerAtPosition(i), b = reopened.getLayerAtPosition(i);
        EXPECT_EQ(b->getFilterValue(), a->getFilterValue()) << i;
        EXPECT_EQ(b->getVisible(), a->getVisible()) << i;
        EXPECT_EQ(b->getUuid(), a->getUuid()) << i;
        EXPECT_EQ(b->getLayerName(), a->getLayerName()) << i;
    }
    EXPECT_EQ(std::dynamic_pointer_cast<DarkroomLightLeakLayer>(reopened.getLayerAtPosition(0))->getLightLeakId(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<DarkroomFilmLayer>(reopened.getLayerAtPosition(1))->getFilm()->getFilmId(), 2);
    EXPECT_EQ(maxDifference(reopened.getFinalImage(), engine.getFinalImage()), 0);
}

// No negative is needed, because the record comes from the layer alone. Numbers are written with
// six decimals, strings as they are, and each key sits on its own tab-indented line.
TEST_F(LayerEngineTest, RecordsAreWrittenWithSixDecimals) {
    auto film = DarkroomFilmLayer::initWithFilm(1, &engine);
    const std::string xml = film->getLayerInformation()->getXML();
    EXPECT_NE(xml.find("\n\t<layertype value=\"10.000000\" />"), std::string::npos) << xml;
    EXPECT_NE(xml.find("\n\t<layerName value=\"Film\" />"), std::string::npos) << xml;
    EXPECT_NE(xml.find("\n\t<filmid value=\"1.000000\" />"), std::string::npos) << xml;
    EXPECT_NE(xml.find("\n\t<uuid value=\"" + film->getUuid() + "\" />"), std::string::npos) << xml;
    // 36 characters is the length of the hyphenated hexadecimal UUID text.
    EXPECT_EQ(film->getUuid().size(), 36u);
}

// remakeTargetChainWithFilter runs on a given image instead of the negative and applies only the
// top layer. The contrast layer below renders zero times, and exposure 1.0 takes the flat grey 50
// to about 100 at the centre pixel.
TEST_F(LayerEngineTest, ExportStepAppliesOnlyTheLastLayer) {
    loadNegative(20, 10);
    auto exposure = std::make_shared<DarkroomExposureLayer>(&engine);
    exposure->setFilterValue(1.0);
    engine.addLayer(std::make_shared<DarkroomContrastLayer>(&engine));
    engine.addLayer(exposure);
    const BitmapRef input = flatPicture(6, 4, {50, 50, 50, 255});
    engine.remakeTargetChainWithFilter(CIImage::imageWithCGImage(input));
    EXPECT_NEAR(pixelAt(engine.getFinalImage(), 3, 2).r, 100, 1);
    EXPECT_EQ(engine.getLayerAtPosition(0)->getRenderCount(), 0);

    LayerEngine empty;
    // With no layers, the output equals the input.
    empty.remakeTargetChainWithFilter(CIImage::imageWithCGImage(input));
    EXPECT_EQ(maxDifference(empty.getFinalImage(), input), 0);
}

TEST_F(LayerEngineTest, OriginalImageAndReset) {
    loadNegative(20, 10);
    engine.createOrReuseLayerOfType(kLayerExposure, "")->setFilterValue(1.0);
    engine.remakeTargetChain();
    // The display gets the fitted negative object itself, not a copy of it.
    engine.showTemporarilyOriginalImage();
    EXPECT_EQ(display->image(), engine.getNegative());

    // resetEverything clears the layers, the working layer, the fitted negative and the display,
    // but keeps the full negative.
    engine.resetEverything();
    EXPECT_EQ(engine.getNumberOfLayers(), 0);
    EXPECT_FALSE(engine.getCurrentWorkingLayer());
    EXPECT_FALSE(engine.getNegative());
    EXPECT_FALSE(display->image());
    EXPECT_TRUE(engine.getFullNegative());
}

TEST_F(LayerEngineTest, WorkingLayerOperations) {
    loadNegative(20, 10);
    auto film = std::make_shared<DarkroomFilmLayer>(&engine);
    // setWorkingLayer adds a layer that is not yet in the stack and makes it the working layer.
    engine.setWorkingLayer(film);
    EXPECT_EQ(engine.getNumberOfLayers(), 1);
    EXPECT_EQ(engine.getCurrentWorkingLayer(), film);
    engine.useAnyChangesInCurrentEditingLayer();

    engine.createOrReuseLayerOfType(kLayerDust, "1");
    engine.useAnyChangesInCurrentEditingLayer();
    engine.setLightLeakAsCurrentLayer();  // none in the stack: nothing changes
    EXPECT_FALSE(engine.getCurrentWorkingLayer());
    // The dust layer is found by its kind and made the working layer.
    engine.setDustAsCurrentLayer();
    EXPECT_EQ(engine.getCurrentWorkingLayer()->getLayerType(), kLayerDust);
    // The film found is the very object added through setWorkingLayer.
    engine.setFilmAsCurrentLayer();
    EXPECT_EQ(engine.getCurrentWorkingLayer(), film);

    // Nothing happens without a working layer.
    LayerEngine idle;
    idle.cancelAnyChangesInCurrentEditingLayer();
    idle.useAnyChangesInCurrentEditingLayer();
    // An empty engine has no end filter and gives null for position 0 instead of failing.
    EXPECT_FALSE(idle.getEndFilter());
    EXPECT_FALSE(idle.getLayerAtPosition(0));
}

TEST_F(LayerEngineTest, BaseLayerHasNoChain) {
    // A plain DarkroomLayer has no chain of its own. It keeps the base defaults: value 0.5 shown
    // with two decimals, type 0, visible, and not in edit mode.
    DarkroomLayer layer(&engine);
    try {
        layer.createFilterChain(nullptr);
        // Reached only when createFilterChain returns without throwing.
        FAIL() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "You must override createFilterChain: in a subclass");
    }
    EXPECT_EQ(layer.getFilterValue(), 0.5);
    EXPECT_EQ(layer.getFilterValueFormat(), "0.50");
    EXPECT_EQ(layer.getLayerType(), 0);
    EXPECT_TRUE(layer.getVisible());
    EXPECT_FALSE(layer.isEditMode());
}
