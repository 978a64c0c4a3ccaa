/*
 * Tests EditorialManager: merging the shipped articles file in the resource folder with the saved
 * one in the documents folder, and ordering them for display. It also covers fetching web
 * pictures, storing them as PNG files under editorial/, leaving out articles whose pictures fail,
 * and keeping written files inside the documents folder. The fixture gives each test an isolated
 * home and resource folder, and counts "newEditorialHasFullData" notifications and how many came
 * off the main thread. start creates a manager, loads the shipped articles and pumps the main loop
 * until no preparations are pending, so assertions see the settled state.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "content/QtUrlFetcher.h"
#include "content/ContentTestSupport.h"
#include "content/EditorialManager.h"
#include "content/EditorialParser.h"
#include "content/LocalHttpServer.h"
#include "content/UrlResponseCache.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/image/ImageCodec.h"
#include "support/TestSupport.h"

namespace halvane {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

// Builds an article with only id, title, main picture name and body objects set.
EditorialRef article(int id, const std::string& title, const std::string& main = "no_such_picture",
                     std::vector<EditorialObject> body = {}) {
    auto e = std::make_shared<Editorial>();
    e->setEditorialId(id);
    e->setTitle(title);
    e->setMainEditorialImagePath(main);
    e->setEditorialObjects(std::move(body));
    return e;
}

// A body object with type "image" and the given address.
EditorialObject image(const std::string& url) { return {{"type", "image"}, {"url", url}}; }

// Keeps the list's order, so comparisons check ordering as well as membership.
std::vector<int> idsOf(const std::vector<EditorialRef>& list) {
    std::vector<int> ids;
    for (const auto& e : list) ids.push_back(e->getEditorialId());
    return ids;
}

class EditorialManagerTest : public test::IsolatedHomeTest {
protected:
    // The resource folder is pointed at a temporary folder, so ship writes where the manager reads
    // its shipped copy.
    void SetUp() override {
        IsolatedHomeTest::SetUp();
        Paths::setResourceFolder(resources_.path());
        fetcher_ = std::make_shared<test::FakeFetcher>();
        center_.addObserver(this, "newEditorialHasFullData", [this](const Notification&) {
            ++posted_;
            // Counted so tests can expect every notification on the main thread.
            if (!Dispatch::isMainThread()) ++postedOffMain_;
        });
    }
    // The resource folder is reset before the home goes, so no later test reads this one's folder.
    void TearDown() override {
        Paths::setResourceFolder("");
        IsolatedHomeTest::TearDown();
    }
    // Written with the manager's own writer, so the shipped copy has exactly the layout the parser
    // reads.
    void ship(const std::vector<EditorialRef>& list) {
        writeFile(resources_.file("editorials.xml"), EditorialManager::textForEditorials(list));
    }
    void saved(const std::vector<EditorialRef>& list) {
        writeFile(documents() + "/editorials.xml", EditorialManager::textForEditorials(list));
    }
    // Uses the fixture's fake fetcher unless another is given, each time with a fresh response
    // cache.
    std::shared_ptr<EditorialManager> start(std::shared_ptr<UrlFetcher> fetcher = {}) {
        auto manager = EditorialManager::create(
            {fetcher ? fetcher : fetcher_, std::make_shared<UrlResponseCache>(""), &center_});
        manager->loadIncludedEditorialFromApp();
        // EXPECT rather than ASSERT, so a timeout fails the test but still returns the manager.
        EXPECT_TRUE(test::runMainUntil([&] { return manager->pendingPreparations() == 0; }));
        return manager;
    }
    // Reads back the file the manager saved, not its in-memory list.
    std::vector<int> savedIds() {
        return idsOf(EditorialParser::parseSavedEditorialsFromDisk().getAllParsedEditorials());
    }

    test::TempDir resources_;
    std::shared_ptr<test::FakeFetcher> fetcher_;
    NotificationCenter center_;
    // Reset per test, since each test gets a new fixture object.
    int posted_ = 0;
    int postedOffMain_ = 0;
};

TEST_F(EditorialManagerTest, DisplayOrderPutsNewArticlesFirstHighestFirst) {
    ship({article(3, "a"), article(20, "b"), article(25, "c")});
    saved({article(30, "d")});
    auto manager = start();
    // Saved 30 and shipped 25, 20 and 3 come out highest first.
    EXPECT_EQ(idsOf(manager->getAllEditorialsThatContainsAllData()), (std::vector<int>{30, 25, 20, 3}));
    // One notification per article, none off the main thread.
    EXPECT_EQ(posted_, 4);
    EXPECT_EQ(postedOffMain_, 0);

    std::vector<EditorialRef> mixed;
    for (int id : {1, 17, 18, 2, 40, 0, 19}) mixed.push_back(article(id, ""));
    // From 1, 17, 18, 2, 40, 0 and 19, the expected order puts 40, 19 and 18 first, highest first,
    // followed by 0, 1, 2 and 17, lowest first.
    EXPECT_EQ(idsOf(EditorialManager::sortedForDisplay(mixed)), (std::vector<int>{40, 19, 18, 0, 1, 2, 17}));
}

TEST_F(EditorialManagerTest, AShippedArticleWinsOverASavedOneWithItsId) {
    ship({article(5, "Shipped")});
    saved({article(5, "Saved"), article(6, "Only saved")});
    auto manager = start();
    auto list = manager->getAllEditorialsThatContainsAllData();
    // With id 5 in both copies, the list holds 5 once and still holds 6.
    ASSERT_EQ(idsOf(list), (std::vector<int>{5, 6}));
    EXPECT_EQ(list[0]->getTitle(), "Shipped");
    EXPECT_EQ(list[1]->getTitle(), "Only saved");
}

TEST_F(EditorialManagerTest, WebPicturesAreFetchedOnceStoredAsPngAndTheArticlePointedAtThem) {
    // The main picture's address ends in .jpg but the body is PNG; the test expects it stored as
    // PNG either way.
    fetcher_->answer("https://pictures.test/main.jpg", test::pngBytes(40, 30, 200));
    fetcher_->answer("https://pictures.test/body.png", test::pngBytes(20, 10, 10));
    ship({article(9, "Web", "https://pictures.test/main.jpg",
                  {{{"type", "text"}, {"text", "PHA+eDwvcD4="}}, image("https://pictures.test/body.png")})});
    {
        auto manager = start();
        auto list = manager->getAllEditorialsThatContainsAllData();
        ASSERT_EQ(list.size(), 1u);
        const Editorial& e = *list[0];
        // The main picture gets a fixed name built from the article id.
        EXPECT_EQ(e.getMainEditorialImagePath(), "editorial/9_e_mainimage.png");
        ASSERT_TRUE(e.getMainEditorialImage());
        EXPECT_EQ(e.getMainEditorialImage()->width(), 40);
        const std::string url = e.getEditorialObjects()[1].at("url");
        // A body picture gets the id, "_e_" and a 36-character uppercase hex-and-hyphen name.
        EXPECT_TRUE(std::regex_match(url, std::regex("editorial/9_e_[0-9A-F-]{36}\\.png"))) << url;
        // Text objects are left as they were.
        EXPECT_EQ(e.getEditorialObjects()[0].at("text"), "PHA+eDwvcD4=");
        for (const std::string& name : {e.getMainEditorialImagePath(), url}) {
            const std::string bytes = readFile(documents() + "/" + name);
            EXPECT_EQ(sniffImageFormat(bytes), ImageFormat::Png) << name;
        }
        BitmapRef body = Editorial::loadBodyPicture(url);
        ASSERT_TRUE(body);
        EXPECT_EQ(body->width(), 20);
        const std::string file = readFile(documents() + "/editorials.xml");
        // The saved copy holds no https address, only the stored names.
        EXPECT_EQ(file.find("https://"), std::string::npos);
        EXPECT_NE(file.find(url), std::string::npos);
    }
    // Checked after the first manager is gone: one request per distinct address.
    EXPECT_EQ(fetcher_->requests().size(), 2u);

    // The next start reads the stored pictures back from the saved copy.
    fs::remove(resources_.file("editorials.xml"));
    // With the shipped copy removed, this start reads only the saved copy and the stored files.
    auto again = start();
    ASSERT_EQ(again->getAllEditorialsThatContainsAllData().size(), 1u);
    EXPECT_TRUE(again->getAllEditorialsThatContainsAllData()[0]->getMainEditorialImage());
    // No new requests, so stored pictures were not fetched again.
    EXPECT_EQ(fetcher_->requests().size(), 2u);
}

// Each failing article breaks in one way: an unanswered second body picture (11), an HTML body
// (12), a PNG cut to 60 bytes (13) and an unknown scheme (14). Only 15 is kept, notified and
// saved.
TEST_F(EditorialManagerTest, AnArticleMissingAnyWebPictureIsNeverOffered) {
    fetcher_->answer("https://p.test/1.png", test::pngBytes(4, 4, 1));
    fetcher_->answer("https://p.test/bad.png", "<html>not a picture</html>");
    fetcher_->answer("https://p.test/cut.png", test::pngBytes(64, 64, 9).substr(0, 60));
    ship({article(11, "second missing", "plain", {image("https://p.test/1.png"), image("https://p.test/2.png")}),
          article(12, "undecodable", "https://p.test/bad.png"),
          article(13, "truncated", "plain", {image("https://p.test/cut.png")}),
          article(14, "other scheme", "httpfoo://p.test/1.png"),
          article(15, "fine", "plain", {image("https://p.test/1.png")})});
    LogCapture log;
    auto manager = start();
    EXPECT_EQ(idsOf(manager->getAllEditorialsThatContainsAllData()), (std::vector<int>{15}));
    EXPECT_EQ(posted_, 1);
    EXPECT_EQ(savedIds(), (std::vector<int>{15}));
    EXPECT_TRUE(log.contains("Article 12: a fetched picture is unreadable"));
    EXPECT_TRUE(log.contains("Article 13: a fetched picture is unreadable"));
    EXPECT_TRUE(log.contains("Article 14: a picture could not be fetched"));
    // The unknown scheme is never requested, though its address's path matches an answered one.
    EXPECT_EQ(fetcher_->count("httpfoo://p.test/1.png"), 0);
}

TEST_F(EditorialManagerTest, TheSameIdIsAcceptedOnceAndWrittenOnce) {
    // Built without a cache and without loading shipped articles, so only the two adds count.
    auto manager = EditorialManager::create({fetcher_, nullptr, &center_});
    manager->addEditorialWithAllData(article(3, "first"));
    manager->addEditorialWithAllData(article(3, "second"));
    auto list = manager->getAllEditorialsThatContainsAllData();
    ASSERT_EQ(list.size(), 1u);
    // The second add with id 3 is dropped, not merged.
    EXPECT_EQ(list[0]->getTitle(), "first");
    EXPECT_EQ(posted_, 1);
    EXPECT_EQ(savedIds(), (std::vector<int>{3}));
}

TEST_F(EditorialManagerTest, ATitleWithQuoteAndAmpersandReadsBackFromTheSavedCopy) {
    // The quote and ampersand must survive writing and reading the saved copy.
    ship({article(2, "Shoot \"wide\" & open")});
    start();
    // Removing the shipped copy makes the next start depend on the saved copy alone.
    fs::remove(resources_.file("editorials.xml"));
    auto again = start();
    ASSERT_EQ(again->getAllEditorialsThatContainsAllData().size(), 1u);
    EXPECT_EQ(again->getAllEditorialsThatContainsAllData()[0]->getTitle(), "Shoot \"wide\" & open");
}

TEST_F(EditorialManagerTest, AFailedSaveIsLoggedAndTheStoreKeepsTheArticle) {
    // A folder stands where the saved file must go, so writing it fails.
    fs::create_directories(documents() + "/editorials.xml/blocked"); // a folder where the file goes
    auto manager = EditorialManager::create({fetcher_, nullptr, &center_});
    LogCapture log;
    manager->addEditorialWithAllData(article(1, "kept"));
    EXPECT_TRUE(log.contains("Whoops, couldn't save: "));
    // The article stays in memory even though saving failed.
    EXPECT_EQ(manager->getAllEditorialsThatContainsAllData().size(), 1u);
}

TEST_F(EditorialManagerTest, PictureAddressesAndStoredNamesCannotLeaveTheDocumentsFolder) {
    test::LocalHttpServer server;
    const std::string png = test::pngBytes(8, 8, 77);
    // The server answers three spellings of the same picture, plain, with dot segments and with
    // encoded dot segments.
    for (const char* path : {"/escape.png", "/../../escape.png", "/%2e%2e/%2e%2e/escape.png"})
        server.answer(path, {200, png, {}, 0});
    // A picture placed beside the documents folder, named from the saved copy.
    const std::string outside = fs::path(documents()).parent_path().string() + "/outside.png";
    writeFile(outside, png);
    ship({article(21, "traversal", server.base() + "/../../escape.png",
                  {image(server.base() + "/%2e%2e/%2e%2e/escape.png"), image(server.base() + "/../escape.png")})});
    // Article 22's stored names point above the documents folder or at an absolute path.
    saved({article(22, "stored names", "../outside.png", {image("../outside.png"), image("/etc/hostname")})});

    LogCapture log;
    // The real Qt fetcher is used, so the addresses go out as they are written.
    auto manager = start(std::make_shared<QtUrlFetcher>());
    auto list = manager->getAllEditorialsThatContainsAllData();
    // Both articles are kept, 22 first by display order. 21's pictures all land under its own
    // stored names.
    ASSERT_EQ(idsOf(list), (std::vector<int>{22, 21}));
    EXPECT_EQ(list[1]->getMainEditorialImagePath(), "editorial/21_e_mainimage.png");
    for (const EditorialObject& o : list[1]->getEditorialObjects())
        EXPECT_TRUE(std::regex_match(o.at("url"), std::regex("editorial/21_e_[0-9A-F-]{36}\\.png"))) << o.at("url");
    // The refused main name leaves article 22 without a main picture.
    EXPECT_FALSE(list[0]->getMainEditorialImage());
    EXPECT_TRUE(log.contains("Article 22: the main picture's name is refused"));
    EXPECT_FALSE(Editorial::loadBodyPicture("../outside.png"));
    EXPECT_FALSE(Editorial::loadBodyPicture("/etc/hostname"));

    // Every file written lies in the documents folder: the saved copy and the
    // article folder; outside it only the planted picture.
    for (const auto& entry : fs::recursive_directory_iterator(home_.path())) {
        if (!entry.is_regular_file()) continue;
        const std::string path = entry.path().string();
        if (path == outside) continue;
        const std::string relative = fs::relative(entry.path(), documents()).string();
        EXPECT_TRUE(relative == "editorials.xml" || relative.rfind("editorial/21_e_", 0) == 0) << path;
    }
}

TEST_F(EditorialManagerTest, StoredBodyPicturesNoArticleUsesAreRemovedOnceAllAreSettled) {
    fetcher_->answer("https://p.test/1.png", test::pngBytes(4, 4, 1));
    const std::string folder = documents() + "/editorial/";
    fs::create_directories(folder);
    // Both names follow the stored body-picture pattern, but only kept is referenced by saved
    // article 32.
    const std::string orphan = "31_e_0A1B2C3D-0000-4000-8000-000000000001.png";
    const std::string kept = "32_e_0A1B2C3D-0000-4000-8000-000000000002.png";
    // notes.txt and the main-image name do not follow the body-picture pattern and must be left
    // alone.
    for (const std::string& name : {orphan, kept, std::string("notes.txt"), std::string("32_e_mainimage.png")})
        writeFile(folder + name, test::pngBytes(2, 2, 3));
    ship({article(31, "web again", "plain", {image("https://p.test/1.png")})});
    saved({article(32, "saved", "editorial/32_e_mainimage.png", {image("editorial/" + kept)})});
    auto manager = start();
    ASSERT_EQ(manager->getAllEditorialsThatContainsAllData().size(), 2u);
    // The orphan is removed once every article has settled.
    EXPECT_FALSE(fs::exists(folder + orphan));
    EXPECT_TRUE(fs::exists(folder + kept));
    EXPECT_TRUE(fs::exists(folder + "notes.txt"));
    EXPECT_TRUE(fs::exists(folder + "32_e_mainimage.png"));
    // Index 1 is article 31, after 32 in display order; its newly stored picture exists.
    EXPECT_TRUE(fs::exists(documents() + "/" +
                           manager->getAllEditorialsThatContainsAllData()[1]->getEditorialObjects()[0].at("url")));
}

} // namespace
} // namespace halvane
