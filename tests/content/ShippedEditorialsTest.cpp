/*
 * Checks the articles shipped as build resources. The tests confirm that the build copied the
 * source XML unchanged and that each parsed article has a unique id, a title, a six-digit
 * lowercase colour, local pictures, and at least two text and two picture blocks. They also check
 * that a first start with a fake fetcher prepares all of them and makes no request. The fixture
 * runs inside an isolated home and points resource lookups at the build's resource folder only for
 * the length of each test.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "content/ContentTestSupport.h"
#include "content/EditorialManager.h"
#include "content/EditorialParser.h"
#include "content/UrlResponseCache.h"
#include "platform/Base64.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/XmlText.h"
#include "support/TestSupport.h"

namespace halvane {
namespace {

// The articles the program ships, read from the build's resources where the
// build put them beside their pictures.
class ShippedEditorialsTest : public test::IsolatedHomeTest {
protected:
    void SetUp() override {
        IsolatedHomeTest::SetUp();
        // Set before each test so parsing and picture loading read the built resources. TearDown
        // clears it again so the next test does not inherit a resource folder.
        Paths::setResourceFolder(HALVANE_RESOURCE_DIR);
    }
    void TearDown() override {
        Paths::setResourceFolder("");
        IsolatedHomeTest::TearDown();
    }
};

TEST_F(ShippedEditorialsTest, TheBuildShipsTheSourceFile) {
    // Compares the built copy with the source tree's file, two levels above the test data folder,
    // so a stale copy in the build fails here.
    EXPECT_EQ(test::readFile(std::string(HALVANE_RESOURCE_DIR) + "/editorials.xml"),
              test::readFile(std::string(HALVANE_TEST_DATA_DIR) + "/../../resources/editorials.xml"));
}

TEST_F(ShippedEditorialsTest, EveryArticleIsCompleteAndReadable) {
    LogCapture log;
    EditorialParser parser = EditorialParser::parseInitialAppEditorials();
    const auto& list = parser.getAllParsedEditorials();
    // Parsing must log nothing; any warning about a malformed article would appear as a captured
    // line.
    EXPECT_TRUE(log.lines().empty());
    ASSERT_GE(list.size(), 6u);
    ASSERT_LE(list.size(), 10u);
    std::set<int> ids;
    for (const EditorialRef& e : list) {
        SCOPED_TRACE(e->getTitle());
        EXPECT_TRUE(ids.insert(e->getEditorialId()).second);
        EXPECT_FALSE(e->getTitle().empty());
        // regex_match must cover the whole string, so "#FFFFFF", "#fff" or a trailing space all
        // fail.
        EXPECT_TRUE(std::regex_match(e->getTitleColor(), std::regex("#[0-9a-f]{6}")));
        EXPECT_FALSE(Editorial::isWebPath(e->getMainEditorialImagePath()));
        int texts = 0, pictures = 0;
        for (const EditorialObject& o : e->getEditorialObjects()) {
            if (o.at("type") == "text") {
                std::optional<std::string> html = base64Decode(o.at("text"));
                ASSERT_TRUE(html);
                EXPECT_TRUE(utf8::isValid(*html));
                // rfind starting at position 0 only tests the prefix, so the decoded HTML must
                // begin with "<p>".
                EXPECT_EQ(html->rfind("<p>", 0), 0u) << *html;
                texts += 1;
            } else {
                // Any object that is not text must be an image; the assertion ends this test on
                // any other type.
                ASSERT_EQ(o.at("type"), "image");
                EXPECT_FALSE(Editorial::isWebPath(o.at("url")));
                BitmapRef picture = Editorial::loadBodyPicture(o.at("url"));
                ASSERT_TRUE(picture) << o.at("url");
                // Requires a 3:2 landscape picture; for example, 600x400 gives 1200 on both sides.
                EXPECT_EQ(picture->width() * 2, picture->height() * 3) << o.at("url");
                pictures += 1;
            }
        }
        EXPECT_GE(texts, 2);
        EXPECT_GE(pictures, 2);
    }
}

TEST_F(ShippedEditorialsTest, AFirstStartOffersEveryShippedArticleWithoutTheNetwork) {
    auto fetcher = std::make_shared<test::FakeFetcher>();
    NotificationCenter center;
    int posted = 0;
    center.addObserver(this, "newEditorialHasFullData", [&posted](const Notification&) { ++posted; });
    auto manager = EditorialManager::create({fetcher, std::make_shared<UrlResponseCache>(""), &center});
    manager->loadIncludedEditorialFromApp();
    // Preparation finishes through the main loop, so the loop is run until nothing is pending; the
    // assertion fails if that never happens.
    ASSERT_TRUE(test::runMainUntil([&] { return manager->pendingPreparations() == 0; }));
    const auto shown = manager->getAllEditorialsThatContainsAllData();
    EXPECT_EQ(shown.size(), EditorialParser::parseInitialAppEditorials().getAllParsedEditorials().size());
    // One "newEditorialHasFullData" post is expected per article that became complete.
    EXPECT_EQ(posted, int(shown.size()));
    // The fake fetcher records every request, so an empty list proves the shipped articles needed
    // no network.
    EXPECT_TRUE(fetcher->requests().empty());
    for (const EditorialRef& e : shown) {
        ASSERT_TRUE(e->getMainEditorialImage()) << e->getTitle();
        EXPECT_EQ(e->getMainEditorialImage()->width(), e->getMainEditorialImage()->height());
    }
    EXPECT_EQ(shown.front()->getEditorialId(), 0);
}

} // namespace
} // namespace halvane
