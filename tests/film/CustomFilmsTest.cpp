// The photographer's own looks as custom films: listed, kept, restored, removed.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "foundation/NotificationNames.h"
#include "film/CustomFilms.h"
#include "film/FilmEngine.h"
#include "foundation/Settings.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/image/ImageCodec.h"
#include "support/TestSupport.h"

using namespace halvane;
namespace fs = std::filesystem;

namespace {

// Shipped catalogue for these tests: Original and Portra 400 in Color and Tri-X 400 in Bw, so the
// Bw package has no Original entry and Kodak is its only maker.
const char* kBundle = R"(<?xml version="1.0" encoding="UTF-8"?>
<films>
		<film package="Color" manufacturer="Original" filmid="0" filmname="Original" iso="100" changediso="0" favorite="NO" />
		<film package="Color" manufacturer="Kodak" filmid="1" filmname="Portra 400" iso="400" changediso="0" favorite="NO" />
		<film package="Bw" manufacturer="Kodak" filmid="80" filmname="Tri-X 400" iso="400" changediso="0" favorite="NO" />
</films>)";

// Each test runs in its own home folder with a freshly loaded catalogue, so custom films added by
// one test never reach the next one.
class CustomFilmsTest : public test::IsolatedHomeTest {
protected:
    void SetUp() override {
        IsolatedHomeTest::SetUp();
        // Settings are reloaded before the films are loaded, so the engine reads this test's
        // settings and not those left behind by an earlier test.
        Settings::reloadInstanceForTesting();
        test::writeFile(bundle_.file("filmer.xml"), kBundle);
        Paths::setResourceFolder(bundle_.path());
        // FilmEngine is a shared instance, so reloading here drops any films an earlier test left
        // in memory. The engine reads the bundle's filmer.xml because the fresh home holds no user
        // copy yet.
        FilmEngine::getInstance().loadAndInitAllFilms();
    }
    void TearDown() override {
        // The resource folder is reset so later tests don't read this fixture's temporary bundle
        // after it is deleted.
        Paths::setResourceFolder("");
        IsolatedHomeTest::TearDown();
    }
    // Adds a film from the default identity lookup picture. A refusal returns an empty FilmRef,
    // and the reason goes into error when a string is passed.
    static FilmRef add(const std::string& name, const std::string& package = "Color", int iso = 400,
                       std::string* error = nullptr) {
        CustomFilms::Request request;
        request.name = name;
        request.package = package;
        request.iso = iso;
        return CustomFilms::addCustomFilm(test::identityLutImage(), request, error);
    }
    // A second load stands in for a new start of the program: the films are read back from the
    // stored files.
    static void reload() { FilmEngine::getInstance().loadAndInitAllFilms(); }
    static std::vector<std::string> customNames() {
        std::vector<std::string> names;
        // Names come back in the engine's own list order, which the tests compare against exactly.
        for (const FilmRef& film : FilmEngine::getInstance().getAllFilms())
            if (CustomFilms::isCustom(film)) names.push_back(film->getFilmName());
        return names;
    }
    // Files of the documents folder other than the settings.
    std::vector<std::string> storedFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(documents()))
            if (entry.path().filename() != "settings.xml") names.push_back(entry.path().filename().string());
        // Sorted so the before and after snapshots match whatever order the directory listing
        // uses.
        std::sort(names.begin(), names.end());
        return names;
    }
    test::TempDir bundle_;
};

} // namespace

TEST_F(CustomFilmsTest, AnImportedLookIsListedUnderCustomInItsGroupAndKept) {
    int changes = 0;
    FilmRef announced;
    // The observer is keyed by this and captures locals by reference, so it must be removed
    // (below) before they go out of scope. The pointer form of any_cast yields null when the
    // notification carries something other than a FilmRef.
    NotificationCenter::defaultCenter().addObserver(this, notification::filmCatalogueHasChanged, [&](const Notification& n) {
        ++changes;
        if (auto film = std::any_cast<FilmRef>(&n.object)) announced = *film;
    });
    std::string error;
    // Surrounding spaces are trimmed from the name, and the requested package and ISO are kept as
    // given.
    FilmRef film = add("  Beach Day ", "Bw", 800, &error);
    ASSERT_TRUE(film) << error;
    NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(announced, film);
    EXPECT_EQ(film->getFilmId(), CustomFilms::kFirstId);
    EXPECT_EQ(film->getFilmName(), "Beach Day");
    // The manufacturer is always "Custom", whatever the request holds.
    EXPECT_EQ(film->getManufacturer(), "Custom");
    EXPECT_EQ(film->getIso(), 800);
    EXPECT_EQ(FilmEngine::getInstance().getFilmWithId(film->getFilmId()), film);

    // Right after "Original" (none in Bw here), before the makers.
    auto groups = FilmEngine::getInstance().getAllFilmsFromPackage("Bw");
    // Two groups: the custom group first, then Kodak with Tri-X.
    ASSERT_EQ(groups.size(), 2u);
    ASSERT_EQ(groups[0].size(), 1u);
    EXPECT_EQ(groups[0][0], film);
    EXPECT_EQ(groups[1][0]->getFilmName(), "Tri-X 400");
    for (const auto& maker : FilmEngine::getInstance().getAllFilmsFromPackage("Color"))
        for (const FilmRef& f : maker) EXPECT_NE(f, film);

    // Stored as the lookup picture the film look reads by name.
    BitmapRef stored = decodeImageFile(CustomFilms::lookupPicturePath(film->getFilmId()));
    ASSERT_TRUE(stored);
    // Compared byte for byte, so the stored picture must survive the write and decode unchanged.
    EXPECT_EQ(std::memcmp(stored->data(), test::identityLutImage()->data(), stored->byteCount()), 0);
    EXPECT_NE(test::readFile(documents() + "/filmer.xml").find("filmname=\"Beach Day\""), std::string::npos);

    // Favourite and chosen ISO survive the catalogue's save and a new start.
    film->setFavorite(true);
    film->setChangedIso(1600);
    // The save and reload build new Film objects (the pointers differ), but the favourite flag and
    // the changed ISO come back from the stored catalogue.
    FilmEngine::getInstance().saveFilmAfterChangingToFavoriteOrNot();
    reload();
    FilmRef again = FilmEngine::getInstance().getFilmWithId(film->getFilmId());
    ASSERT_TRUE(again);
    EXPECT_NE(again, film);
    EXPECT_EQ(again->getFilmName(), "Beach Day");
    EXPECT_EQ(again->getPackage(), "Bw");
    EXPECT_TRUE(again->getFavorite());
    EXPECT_EQ(again->getChangedIso(), 1600);
    EXPECT_EQ(customNames(), std::vector<std::string>({"Beach Day"}));
}

TEST_F(CustomFilmsTest, RefusedRequestsStoreNothing) {
    // Snapshots of the stored files and the catalogue text let the test prove that no refused
    // request wrote anything.
    const std::vector<std::string> before = storedFiles();
    const std::string catalogue = test::readFile(documents() + "/filmer.xml");
    struct Case {
        std::string name;
        std::string package;
        int iso;
        const char* reason;
    } cases[] = {
        {"", "Color", 400, "needs a name"},
        {"   ", "Color", 400, "needs a name"},
        {"Portra 400", "Color", 400, "already exists"},
        {"kodak tri-x 400", "Color", 400, "already exists"},
        {"original", "Color", 400, "already exists"},
        {"1234", "Color", 400, "digits alone"},
        {std::string(41, 'x'), "Color", 400, "longer than 40"},
        {"Tab\there", "Color", 400, "cannot be shown"},
        {"Bad \xC3", "Color", 400, "cannot be shown"},
        {"Slides", "Slide", 400, "colour or the black and white"},
        {"Odd speed", "Color", 300, "ISO must be one of"},
        {"No speed", "Color", 0, "ISO must be one of"},
    };
    // Each refusal returns no film and puts a message containing the reason fragment into error.
    // The duplicate check ignores case, compares against both the bare name and "manufacturer
    // name", and looks across packages: "kodak tri-x 400" is refused for Color even though Tri-X
    // is in Bw. Whitespace-only names are trimmed to empty, and ISOs such as 300 or 0 are refused.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(add(c.name, c.package, c.iso, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
    // A picture that is no 64-level lookup.
    std::string error;
    // The request leaves package and ISO at their defaults. The refusal here comes from the
    // picture: the helper is asked for 16 levels, not 64.
    CustomFilms::Request request;
    request.name = "Small";
    EXPECT_FALSE(CustomFilms::addCustomFilm(test::identityLutImage(16, 4, 4), request, &error));
    EXPECT_FALSE(error.empty());

    EXPECT_EQ(storedFiles(), before);
    EXPECT_EQ(test::readFile(documents() + "/filmer.xml"), catalogue);
    EXPECT_TRUE(customNames().empty());
    // A name of 40 characters, accents counted as one, is fine.
    EXPECT_TRUE(add(std::string(38, 'x') + "\xC3\xA9\xC3\xA9", "Color", 400, &error)) << error;
}

TEST_F(CustomFilmsTest, ACatalogueThatCannotBeSavedLeavesNothingBehind) {
    const std::vector<std::string> before = storedFiles();
    // The catalogue's place taken by a folder: the save fails.
    fs::remove(documents() + "/filmer.xml");
    fs::create_directory(documents() + "/filmer.xml");
    LogCapture log;
    std::string error;
    EXPECT_FALSE(add("Unsaved", "Color", 400, &error));
    EXPECT_NE(error.find("could not be saved"), std::string::npos) << error;
    EXPECT_TRUE(customNames().empty());
    // After the failed save, no lookup picture exists at the first id and the name is absent from
    // the custom-film list. The whole add is undone.
    EXPECT_FALSE(fileExists(CustomFilms::lookupPicturePath(CustomFilms::kFirstId)));
    EXPECT_EQ(test::readFile(CustomFilms::listPath()).find("Unsaved"), std::string::npos);
}

TEST_F(CustomFilmsTest, RemovalTakesTheFilmAwayAndIdsAreNeverGivenTwice) {
    FilmRef first = add("First");
    FilmRef second = add("Second", "Color", 100);
    ASSERT_TRUE(first && second);
    // Ids are handed out one after another, starting at kFirstId.
    EXPECT_EQ(second->getFilmId(), first->getFilmId() + 1);

    std::string error;
    // Id 1 is the shipped Portra 400. Removing it is refused and the film stays in the catalogue.
    EXPECT_FALSE(CustomFilms::removeCustomFilm(1, &error));
    EXPECT_NE(error.find("only custom films"), std::string::npos) << error;
    EXPECT_TRUE(FilmEngine::getInstance().getFilmWithId(1));
    // An id that belongs to no film is refused too.
    EXPECT_FALSE(CustomFilms::removeCustomFilm(99999, &error));

    // Removing a film that is a favourite announces filmHasChangedFavorite exactly once, so the
    // favourites list can refresh.
    second->setFavorite(true);
    int favouriteNews = 0;
    NotificationCenter::defaultCenter().addObserver(this, "filmHasChangedFavorite",
                                                    [&](const Notification&) { ++favouriteNews; });
    ASSERT_TRUE(CustomFilms::removeCustomFilm(second->getFilmId(), &error)) << error;
    NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(favouriteNews, 1);
    EXPECT_FALSE(FilmEngine::getInstance().getFilmWithId(second->getFilmId()));
    // Its look stays for the edits made with it.
    EXPECT_TRUE(fileExists(CustomFilms::lookupPicturePath(second->getFilmId())));
    EXPECT_EQ(test::readFile(documents() + "/filmer.xml").find("Second"), std::string::npos);
    EXPECT_EQ(test::readFile(CustomFilms::listPath()).find("Second"), std::string::npos);

    // The removed id stays taken, across a new start too; the name is free again.
    reload();
    FilmRef third = add("Second");
    ASSERT_TRUE(third);
    EXPECT_EQ(third->getFilmId(), second->getFilmId() + 1);
    EXPECT_EQ(customNames(), std::vector<std::string>({"First", "Second"}));

    // By id or by name, in any letter case.
    EXPECT_EQ(CustomFilms::findCustomFilm("first", &error), FilmEngine::getInstance().getFilmWithId(first->getFilmId()));
    // A numeric string is looked up as an id.
    EXPECT_EQ(CustomFilms::findCustomFilm(std::to_string(third->getFilmId()), &error)->getFilmName(), "Second");
    // Shipped films are not found, either by name or by id.
    EXPECT_FALSE(CustomFilms::findCustomFilm("Portra 400", &error));
    EXPECT_FALSE(CustomFilms::findCustomFilm("1", &error));
}

TEST_F(CustomFilmsTest, ALostCatalogueGetsItsCustomFilmsBackAndLostLooksDropTheirFilms) {
    FilmRef kept = add("Kept");
    FilmRef lost = add("Look gone", "Bw", 200);
    ASSERT_TRUE(kept && lost);
    // The user's catalogue unreadable: the shipped copy stands in and the
    // custom films come back from their list; a film whose look was deleted
    // by hand is left out.
    test::writeFile(documents() + "/filmer.xml", "<films><film");
    fs::remove(CustomFilms::lookupPicturePath(lost->getFilmId()));
    LogCapture log;
    reload();
    EXPECT_EQ(customNames(), std::vector<std::string>({"Kept"}));
    EXPECT_TRUE(FilmEngine::getInstance().getFilmWithId(1));
    EXPECT_TRUE(log.contains("was missing from the catalogue and is back"));

    // Still in the catalogue, look deleted: dropped at the next start.
    FilmEngine::getInstance().saveXML();
    fs::remove(CustomFilms::lookupPicturePath(kept->getFilmId()));
    reload();
    EXPECT_TRUE(customNames().empty());
    EXPECT_TRUE(log.contains("is missing; the film is left out"));
}
