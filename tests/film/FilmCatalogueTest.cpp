// Film records, the catalogue file and its one-time repair.
#include <filesystem>

#include <gtest/gtest.h>

#include "film/FilmEngine.h"
#include "film/FilmParser.h"
#include "foundation/Settings.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

using namespace halvane;

namespace {

// Test bundle: "Nobody" is a maker the picker does not know. Portra 160 is listed with ISO 100 and
// the Polaroid film as "664", and the one-time repair changes both. The favourite attribute
// appears in several spellings.
const char* kBundle = R"(<?xml version="1.0" encoding="UTF-8"?>
<films>
		<film package="Bw" manufacturer="Original" filmid="0" filmname="Original" iso="100" changediso="0" favorite="NO" />
		<film package="Bw" manufacturer="Ilford" filmid="20" filmname="HP5 Plus" iso="400" changediso="0" favorite="NO" />
		<film package="Bw" manufacturer="Kodak" filmid="21" filmname="Tri-X" iso="400" changediso="0" favorite="yes" />
		<film package="Bw" manufacturer="Nobody" filmid="22" filmname="Stranger" iso="100" changediso="0" favorite="NO" />
		<film package="Color" manufacturer="Kodak" filmid="100" filmname="Portra 160" iso="100" changediso="0" favorite="NO" />
		<film package="Instant" manufacturer="Polaroid" filmid="62" filmname="664" iso="3000" changediso="0" favorite="1" />
</films>)";

// Unlike the custom-film tests, this fixture loads nothing itself. Each test builds its own
// FilmEngine, so no state is shared through the engine instance.
class FilmCatalogueTest : public test::IsolatedHomeTest {
protected:
    void SetUp() override {
        IsolatedHomeTest::SetUp();
        Settings::reloadInstanceForTesting();
        test::writeFile(bundle_.file("filmer.xml"), kBundle);
        Paths::setResourceFolder(bundle_.path());
    }
    void TearDown() override {
        Paths::setResourceFolder("");
        IsolatedHomeTest::TearDown();
    }
    std::string userCopy() const { return documents() + "/filmer.xml"; }
    test::TempDir bundle_;
};

// Turns each film into "manufacturer name", for example "Kodak Tri-X".
std::vector<std::string> names(const std::vector<FilmRef>& films) {
    std::vector<std::string> out;
    for (const auto& f : films) out.push_back(f->getManufacturer() + " " + f->getFilmName());
    return out;
}

} // namespace

TEST(FilmParser, FavoriteFollowsTheBoolRule) {
    struct Case {
        const char* attribute;
        bool favorite;
    } cases[] = {{"favorite=\"no\"", false}, {"favorite=\"NO\"", false}, {"favorite=\"\"", false},
                 {"", false},                {"favorite=\"yes\"", true}, {"favorite=\"1\"", true},
                 {"favorite=\"No\"", true}};
    // Only "no", "NO", an empty value or a missing attribute give false. Any other value is true,
    // including the mixed-case "No".
    for (const auto& c : cases) {
        FilmParser parser;
        // A minimal film element with only an id and, in most cases, the favorite attribute.
        ASSERT_TRUE(parser.parse(std::string("<films><film filmid=\"3\" ") + c.attribute + " /></films>"));
        ASSERT_EQ(parser.getFilms().size(), 1u);
        EXPECT_EQ(parser.getFilms()[0]->getFavorite(), c.favorite) << c.attribute;
    }
}

TEST(FilmParser, TruncatedFileKeepsFilmsBeforeTheFault) {
    LogCapture log;
    FilmParser parser;
    std::string text = kBundle;
    // The text is cut just before the third film's id. The parse reports failure, but the two
    // complete films before the cut are kept and the partial one is dropped.
    EXPECT_FALSE(parser.parse(text.substr(0, text.find("filmid=\"21\""))));
    EXPECT_EQ(names(parser.getFilms()), (std::vector<std::string>{"Original Original", "Ilford HP5 Plus"}));
    EXPECT_TRUE(log.contains("Error parsing document, ERROR="));
}

TEST(Film, XmlLineAndNames) {
    Film film;
    film.setPackage("Color");
    film.setManufacturer("Kodak");
    film.setFilmId(7);
    film.setFilmName("Portra 400");
    film.setIso(400);
    film.setFavorite(true);
    // The XML line starts with a newline and two tabs, writes its attributes in a fixed order,
    // writes favourite as "YES", and writes an unset changed ISO as 0.
    EXPECT_EQ(film.getXML(), "\n\t\t<film package=\"Color\" manufacturer=\"Kodak\" filmid=\"7\" "
                             "filmname=\"Portra 400\" iso=\"400\" changediso=\"0\" favorite=\"YES\" />");
    EXPECT_EQ(film.getLUTImageName(), "lut_7");
    EXPECT_EQ(film.getEffectiveIso(), 400);
    film.setChangedIso(1600);
    // The effective ISO is the changed ISO once it is set (1600 here), and otherwise the film's
    // own ISO (400).
    EXPECT_EQ(film.getEffectiveIso(), 1600);
    film.setPackage("Bw");
    EXPECT_EQ(film.getLocalizedReadablePackageName(), "Black & White");
    film.setPackage("Other");
    // The readable name maps "Bw" to "Black & White". An unknown package gives an empty string.
    EXPECT_EQ(film.getLocalizedReadablePackageName(), "");
}

TEST_F(FilmCatalogueTest, FirstLaunchRepairsAndWritesTheUserCopyOnce) {
    ASSERT_FALSE(std::filesystem::exists(userCopy()));
    FilmEngine engine;
    // With no user copy, the bundle is read and the repair is applied: Portra 160 goes from ISO
    // 100 to 160 and "664" becomes "664 negative". The repair flag is then set and the full list
    // is written to the documents folder.
    engine.loadAndInitAllFilms();
    EXPECT_EQ(engine.getFilmWithId(100)->getIso(), 160);
    EXPECT_EQ(engine.getFilmWithId(62)->getFilmName(), "664 negative");
    EXPECT_TRUE(Settings::getInstance().getIfFixedWrongInFilmerXmlFileNumberOne());
    ASSERT_TRUE(std::filesystem::exists(userCopy()));
    std::string written = test::readFile(userCopy());
    EXPECT_EQ(written, engine.getXML());
    EXPECT_NE(written.find("filmid=\"100\" filmname=\"Portra 160\" iso=\"160\""), std::string::npos);
    EXPECT_EQ(written.substr(written.size() - 8), "</films>");

    // Second launch: the user's copy is read, and left as it is.
    std::string edited = written;
    edited.replace(edited.find("HP5 Plus"), 8, "HP5 Edited");
    test::writeFile(userCopy(), edited);
    auto before = std::filesystem::last_write_time(userCopy());
    FilmEngine again;
    again.loadAndInitAllFilms();
    EXPECT_EQ(again.getFilmWithId(20)->getFilmName(), "HP5 Edited");
    EXPECT_EQ(test::readFile(userCopy()), edited);
    EXPECT_EQ(std::filesystem::last_write_time(userCopy()), before);
}

TEST_F(FilmCatalogueTest, GroupsByManufacturerInPickerOrder) {
    FilmEngine engine;
    engine.loadAndInitAllFilms();
    auto bw = engine.getAllFilmsFromPackage("Bw");
    // The order is neither alphabetical nor file order (Ilford comes before Kodak in the file), so
    // the makers follow a fixed picker order. Films by makers outside that order are not listed.
    ASSERT_EQ(bw.size(), 3u);  // Original, Kodak, Ilford; the unknown maker is left out
    EXPECT_EQ(names(bw[0]), (std::vector<std::string>{"Original Original"}));
    EXPECT_EQ(names(bw[1]), (std::vector<std::string>{"Kodak Tri-X"}));
    EXPECT_EQ(names(bw[2]), (std::vector<std::string>{"Ilford HP5 Plus"}));

    auto favorites = engine.getAllFilmsFromPackage("Favorite");
    ASSERT_EQ(favorites.size(), 1u);
    // The Favorite package is one group: Original first, then every favourite. Tri-X ("yes") and
    // 664 ("1") count as favourites under the bool rule.
    EXPECT_EQ(names(favorites[0]), (std::vector<std::string>{"Original Original", "Kodak Tri-X",
                                                             "Polaroid 664 negative"}));
    EXPECT_EQ(favorites[0][0]->getPackage(), "Favorite");

    for (const auto& f : engine.getAllFilms()) f->setFavorite(false);
    favorites = engine.getAllFilmsFromPackage("Favorite");
    ASSERT_EQ(favorites.size(), 1u);
    // With every favourite cleared, the group still holds one film: Original always stays in it.
    EXPECT_EQ(favorites[0].size(), 1u);
    // An unknown id gives nullptr, not an exception.
    EXPECT_EQ(engine.getFilmWithId(999), nullptr);
}

TEST_F(FilmCatalogueTest, FailedSaveIsLoggedAndKeepsTheList) {
    FilmEngine engine;
    engine.loadAndInitAllFilms();
    // A folder where the catalogue file should be makes the rename fail.
    std::filesystem::remove(userCopy());
    // The folder gets a subfolder so it is not empty where the file should go.
    std::filesystem::create_directory(userCopy());
    std::filesystem::create_directory(userCopy() + "/keep");
    LogCapture log;
    engine.getFilmWithId(20)->setFavorite(true);
    engine.saveFilmAfterChangingToFavoriteOrNot();
    EXPECT_TRUE(log.contains("Whoops, couldn't save: "));
    // The failed save is only logged. The in-memory change is kept and nothing is thrown.
    EXPECT_TRUE(engine.getFilmWithId(20)->getFavorite());
}

TEST_F(FilmCatalogueTest, NoReadableCopyWritesNothingAndLeavesTheRepairFlag) {
    // No shipped copy either: an empty resource folder.
    test::TempDir empty;
    Paths::setResourceFolder(empty.path());
    struct Case {
        const char* what;
        bool folderInPlace;  // a folder where the user's copy should be cannot be read
    } cases[] = {{"no user copy", false}, {"unreadable user copy", true}};
    for (const auto& c : cases) {
        // Each case starts from scratch: any folder from the previous case is removed, and the
        // settings are deleted and reloaded so the repair flag starts out unset.
        std::filesystem::remove_all(userCopy());
        if (c.folderInPlace) std::filesystem::create_directory(userCopy());
        std::filesystem::remove(documents() + "/settings.xml");
        Settings::reloadInstanceForTesting();
        LogCapture log;
        FilmEngine engine;
        engine.loadAndInitAllFilms();
        EXPECT_TRUE(engine.getAllFilms().empty()) << c.what;
        EXPECT_EQ(engine.getFilmWithId(100), nullptr) << c.what;
        // With nothing read, no repair happened, so the flag stays unset for a later launch to try
        // again.
        EXPECT_FALSE(Settings::getInstance().getIfFixedWrongInFilmerXmlFileNumberOne()) << c.what;
        // No user copy is created. An existing folder is left in place.
        EXPECT_EQ(std::filesystem::exists(userCopy()), c.folderInPlace) << c.what;
        if (c.folderInPlace) {
            EXPECT_TRUE(std::filesystem::is_directory(userCopy())) << c.what;
        }
        EXPECT_TRUE(log.contains("No film catalogue could be read")) << c.what;

        // A later save of the empty list does not write one either.
        engine.saveXML();
        EXPECT_EQ(std::filesystem::exists(userCopy()), c.folderInPlace) << c.what;
    }
}

TEST_F(FilmCatalogueTest, ReadableButEmptyUserCopyFallsBackToTheShippedCatalogue) {
    // An empty file, a valid file with no films, a truncated file and text that is not XML all
    // count as holding no films.
    const char* userCopies[] = {"", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<films>\n</films>",
                                "<films><film ", "not a catalogue"};
    for (const char* text : userCopies) {
        for (bool repaired : {false, true}) {
            test::writeFile(userCopy(), text);
            std::filesystem::remove(documents() + "/settings.xml");
            Settings::reloadInstanceForTesting();
            // A preset flag means the repair was already done before this launch.
            if (repaired) Settings::getInstance().setIfFixedWrongInFilmerXmlFileNumberOne();
            FilmEngine engine;
            engine.loadAndInitAllFilms();
            ASSERT_EQ(engine.getAllFilms().size(), 6u) << "'" << text << "' repaired " << repaired;
            EXPECT_EQ(engine.getFilmWithId(20)->getFilmName(), "HP5 Plus");
            // The flag ends up set in both cases. Only when it was unset before the load does the
            // file get rewritten with the full list.
            EXPECT_TRUE(Settings::getInstance().getIfFixedWrongInFilmerXmlFileNumberOne());
            // The one-time repair writes the full list; after it the file is left alone.
            EXPECT_EQ(test::readFile(userCopy()), repaired ? std::string(text) : engine.getXML()) << "'" << text << "'";
        }
    }
}
