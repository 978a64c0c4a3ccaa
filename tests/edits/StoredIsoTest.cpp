// A stored edit develops with the grain it was made with, whatever the film
// controls choose for that film later.
#include <gtest/gtest.h>

#include "edits/EditsSupport.h"
#include "layers/DarkroomFilmLayer.h"
#include "platform/image/PngCodec.h"
#include "print/Development.h"
#include "print/EditFile.h"
#include "print/PrintParser.h"

using namespace halvane;
using namespace halvane::test;

namespace {

constexpr int kFilm = 1;  // Portra 400: a colour film with grain

class StoredIsoTest : public EditsTest {
protected:
    // The darkroom's stack over the photo: the film as the picker makes it
    // (with the catalogue's ISO), then an exposure.
    PrintRef editWithFilm(const BitmapRef& photo) {
        LayerEngine engine;
        engine.setDisplayFitBox(DarkroomGeometry::defaultWindow().displayFitBox());
        engine.addNegativeToLayerEngine(photo);
        engine.createOrReuseLayerOfType(kLayerFilm, std::to_string(kFilm));
        engine.createOrReuseLayerOfType(kLayerExposure, "")->setFilterValue(0.3);
        return Development::updateCurrentPrintWithDataFromLayerEngine(engine);
    }
    // The stored edit reopened as the darkroom does, and saved again.
    BitmapRef reopenAndDevelop(const std::string& xml, const BitmapRef& photo) {
        auto parser = PrintParser::parseXMLFromData(xml);
        EXPECT_TRUE(parser && parser->getPrint());
        if (!parser || !parser->getPrint()) return nullptr;
        LayerEngine engine;
        engine.setDisplayFitBox(DarkroomGeometry::defaultWindow().displayFitBox());
        engine.addNegativeToLayerEngine(photo);
        engine.createLayersFromPrint(parser->getPrint()->getLayerInformationArray());
        PrintRef again = Development::updateCurrentPrintWithDataFromLayerEngine(engine);
        return developAsTheDarkroom(*again, photo);
    }
};

std::string withoutIso(std::string xml) {
    const size_t at = xml.find("\n\t<filmiso ");
    if (at != std::string::npos) xml.erase(at, xml.find("/>", at) + 2 - at);
    return xml;
}

} // namespace

TEST_F(StoredIsoTest, AReopenedEditKeepsItsIsoAfterTheCatalogueChanges) {
    const BitmapRef photo = scene(240, 160);
    chooseIso(kFilm, 100);
    PrintRef print = editWithFilm(photo);
    const std::string xml = print->getXML();
    EXPECT_NE(xml.find("<filmiso value=\"100.000000\" />"), std::string::npos) << xml;
    const BitmapRef first = developAsTheDarkroom(*print, photo);
    ASSERT_TRUE(first);

    // Another edit picks another ISO for the same film.
    chooseIso(kFilm, 1600);
    FilmEngine::getInstance().loadAndInitAllFilms();
    EXPECT_EQ(FilmEngine::getInstance().getFilmWithId(kFilm)->getEffectiveIso(), 1600);

    EXPECT_TRUE(samePixels(reopenAndDevelop(xml, photo), first)) << "the stored edit changed its grain";
    // An edit stored before records carried the ISO follows the catalogue,
    // which here is no longer what the first picture was made with.
    const BitmapRef older = reopenAndDevelop(withoutIso(xml), photo);
    ASSERT_TRUE(older);
    EXPECT_FALSE(samePixels(older, first));
    EXPECT_EQ(DarkroomFilmLayer::isoForRecord(*PrintParser::parseXMLFromData(withoutIso(xml))
                                                   ->getPrint()
                                                   ->getLayerInformationArray()[0]),
              1600);
}

TEST_F(StoredIsoTest, TheCommandLineDevelopsTheStoredIsoAndSetsOneWithIso) {
    const BitmapRef photo = scene(240, 160);
    const std::string photoFile = work_.file("photo.png");
    putFile(photoFile, *encodePng(*photo));
    chooseIso(kFilm, 100);
    PrintRef print = editWithFilm(photo);
    putFile(work_.file("edit.xml"), print->getXML());
    const BitmapRef first = developAsTheDarkroom(*print, photo);
    chooseIso(kFilm, 1600);

    // The stored edit, with the catalogue saying 1600 now.
    ASSERT_EQ(run({"--print", work_.file("edit.xml"), "--png", "-o", work_.file("stored.png"), photoFile}), 0)
        << err_.str();
    EXPECT_TRUE(samePixels(decodeImageFile(work_.file("stored.png")), first));

    // The same edit asked for on the command line at ISO 100, saved as an
    // edit that carries it.
    ASSERT_EQ(run({"--film", std::to_string(kFilm), "--iso", "100", "--exposure", "0.3", "--save-print",
                   work_.file("asked.xml"), "--png", "-o", work_.file("asked.png"), photoFile}),
              0)
        << err_.str();
    EXPECT_TRUE(samePixels(decodeImageFile(work_.file("asked.png")), first));
    EXPECT_NE(readFile(work_.file("asked.xml")).find("<filmiso value=\"100.000000\" />"), std::string::npos);
    // Without --iso the film develops with the catalogue's ISO.
    ASSERT_EQ(run({"--film", std::to_string(kFilm), "--exposure", "0.3", "--png", "-o", work_.file("now.png"),
                   photoFile}),
              0)
        << err_.str();
    EXPECT_FALSE(samePixels(decodeImageFile(work_.file("now.png")), first));
    // The catalogue is left as the film controls set it.
    EXPECT_EQ(FilmEngine::getInstance().getFilmWithId(kFilm)->getChangedIso(), 1600);
}

namespace {

struct IsoCase {
    std::vector<std::string> args;
    std::optional<int> filmIso;  // when the arguments are accepted
    const char* error;           // part of the reason otherwise
};

} // namespace

TEST(IsoOption, IsOneOfTheFilmControlsStepsAndGoesWithAFilm) {
    const IsoCase cases[] = {
        {{"--film", "1", "--iso", "100", "-o", "o.png", "i.png"}, 100, ""},
        {{"--iso", "3200", "--film", "Portra 400", "-o", "o.png", "i.png"}, 3200, ""},
        {{"--film", "1", "--iso", "10", "-o", "o.png", "i.png"}, 10, ""},
        {{"--film", "1", "-o", "o.png", "i.png"}, std::nullopt, ""},
        {{"--film", "1", "--iso", "150", "-o", "o.png", "i.png"}, std::nullopt, "one of 10, 25"},
        {{"--film", "1", "--iso", "6400", "-o", "o.png", "i.png"}, std::nullopt, "one of"},
        {{"--film", "1", "--iso", "0", "-o", "o.png", "i.png"}, std::nullopt, "one of"},
        {{"--film", "1", "--iso", "fast", "-o", "o.png", "i.png"}, std::nullopt, "whole number"},
        {{"--film", "1", "--iso"}, std::nullopt, "whole number"},
        {{"--iso", "100", "-o", "o.png", "i.png"}, std::nullopt, "goes with --film"},
        {{"--print", "e.xml", "--iso", "100", "-o", "o.png", "i.png"}, std::nullopt, "goes with --film"},
    };
    for (const IsoCase& c : cases) {
        std::string error;
        auto options = parseDevelopOptions(c.args, &error);
        const bool accepted = std::string(c.error).empty();
        ASSERT_EQ(options.has_value(), accepted) << c.args[0] << " " << error;
        if (accepted) EXPECT_EQ(options->filmIso, c.filmIso);
        else EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}
