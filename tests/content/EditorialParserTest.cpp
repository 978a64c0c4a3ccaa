/*
 * Tests reading and writing the editorials XML. EditorialParser::parseText turns text into
 * articles and logs faults under the prefix given as its second argument. The two file readers
 * take the shipped copy from the resource folder and the saved copy from the documents folder, and
 * EditorialManager::textForEditorials writes the same layout back. Cases cover field reading,
 * defaults for absent attributes, the favour mark, integer reading, stray body objects, partial
 * results on malformed text, escaping over a round trip, and which picture names are accepted.
 */
#include <gtest/gtest.h>

#include "content/EditorialManager.h"
#include "content/EditorialParser.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

namespace halvane {
namespace {

using test::writeFile;

// One article with entity escapes in its title and a body image carrying attributes beyond type
// and url. The writer test reuses it and expects it back with body attributes in key order.
const char* kOneArticle =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<editorials version=\"1.0\" >\n"
    "\t<editorial editorialid=\"7\" category=\"2\" favorized=\"YES\" maineditorialimagepath=\"editorial_main\" "
    "title=\"Grain &amp; &quot;ISO&quot;\" titlecolor=\"#112233\" >\n"
    "\t\t<editorialobjects type=\"text\" text=\"PHA+SGk8L3A+\" />\n"
    "\t\t<editorialobjects type=\"image\" url=\"pic\" roundcorner=\"NO\" caption=\"kept\" />\n"
    "\t</editorial>\n</editorials>";

// Unknown body attributes such as roundcorner and caption stay in the object's map.
TEST(EditorialParserTest, ReadsEveryFieldAndKeepsUnknownBodyAttributes) {
    EditorialParser parser = EditorialParser::parseText(kOneArticle, "E=");
    ASSERT_EQ(parser.getAllParsedEditorials().size(), 1u);
    const Editorial& e = *parser.getAllParsedEditorials()[0];
    EXPECT_EQ(e.getEditorialId(), 7);
    EXPECT_EQ(e.getEditorialCategory(), 2);
    EXPECT_TRUE(e.getFavorized());
    EXPECT_EQ(e.getMainEditorialImagePath(), "editorial_main");
    EXPECT_EQ(e.getTitle(), "Grain & \"ISO\"");
    EXPECT_EQ(e.getTitleColor(), "#112233");
    ASSERT_EQ(e.getEditorialObjects().size(), 2u);
    EXPECT_EQ(e.getEditorialObjects()[0], (EditorialObject{{"type", "text"}, {"text", "PHA+SGk8L3A+"}}));
    EXPECT_EQ(e.getEditorialObjects()[1],
              (EditorialObject{{"type", "image"}, {"url", "pic"}, {"roundcorner", "NO"}, {"caption", "kept"}}));
}

// An element with no attributes gives id 0, category 0, not favoured, title colour #ffffff, an
// empty title and no body objects.
TEST(EditorialParserTest, AbsentAttributesLeaveTheDefaults) {
    EditorialParser parser = EditorialParser::parseText("<editorials><editorial></editorial></editorials>", "E=");
    ASSERT_EQ(parser.getAllParsedEditorials().size(), 1u);
    const Editorial& e = *parser.getAllParsedEditorials()[0];
    EXPECT_EQ(e.getEditorialId(), 0);
    EXPECT_EQ(e.getEditorialCategory(), 0);
    EXPECT_FALSE(e.getFavorized());
    EXPECT_EQ(e.getTitleColor(), "#ffffff");
    EXPECT_TRUE(e.getTitle().empty());
    EXPECT_TRUE(e.getEditorialObjects().empty());
}

// Only absent, empty, "no" and "NO" read as false; "No" and "0" read as true. Each present text is
// checked both directly and through a parsed attribute.
TEST(EditorialParserTest, FavourMark) {
    struct Case {
        std::optional<std::string> text;
        bool expected;
    };
    for (const Case& c : {Case{std::nullopt, false}, Case{"", false}, Case{"no", false}, Case{"NO", false},
                          Case{"YES", true}, Case{"yes", true}, Case{"No", true}, Case{"0", true}}) {
        EXPECT_EQ(EditorialParser::convertNSStringToBool(c.text), c.expected) << (c.text ? *c.text : "(absent)");
        if (c.text) {
            std::string xml = "<editorials><editorial favorized=\"" + *c.text + "\"/></editorials>";
            EXPECT_EQ(EditorialParser::parseText(xml, "E=").getAllParsedEditorials()[0]->getFavorized(), c.expected);
        }
    }
}

// Leading spaces are skipped, and a sign is taken. Reading stops at the first non-digit, so "7.9"
// gives 7. Text without digits gives 0, and values past the int range clamp to INT_MAX or INT_MIN.
TEST(EditorialParserTest, IntegerReading) {
    const std::pair<const char*, int> cases[] = {{"12", 12},           {"  -3", -3},     {"+4x", 4},
                                                 {"abc", 0},           {"", 0},          {"7.9", 7},
                                                 {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}};
    for (const auto& [text, expected] : cases) EXPECT_EQ(EditorialParser::intValue(text), expected) << text;
}

// The first body object comes before any article, and the second follows a self-closed one, so
// neither is attached.
TEST(EditorialParserTest, BodyObjectsOutsideAnArticleAreIgnored) {
    EditorialParser parser = EditorialParser::parseText(
        "<editorials><editorialobjects type=\"text\"/><editorial editorialid=\"1\"/>"
        "<editorialobjects type=\"image\"/></editorials>",
        "E=");
    ASSERT_EQ(parser.getAllParsedEditorials().size(), 1u);
    EXPECT_TRUE(parser.getAllParsedEditorials()[0]->getEditorialObjects().empty());
}

TEST(EditorialParserTest, MalformedTextKeepsTheArticlesCompletedBeforeTheFault) {
    const std::string good = "<editorials><editorial editorialid=\"1\"/><editorial editorialid=\"2\"></editorial>";
    // Each case adds a fault after two complete articles: the text is cut off, a closing tag does
    // not match, or a raw "<" sits inside an attribute.
    const std::string cases[] = {good + "<editorial editorialid=\"3\"><editorialobjects type=", // truncated
                                 good + "<editorial editorialid=\"3\"></wrong></editorials>",   // mismatched
                                 good + "<editorial editorialid=\"3\" title=\"a < b\"/>"};     // bad character
    for (const std::string& text : cases) {
        LogCapture log;
        EditorialParser parser = EditorialParser::parseText(text, "Error parsing document EDITORIALPARSER 2, ERROR=");
        // The two articles finished before the fault are kept, and the third is not.
        ASSERT_EQ(parser.getAllParsedEditorials().size(), 2u) << text;
        EXPECT_EQ(parser.getAllParsedEditorials()[1]->getEditorialId(), 2);
        EXPECT_TRUE(log.contains("Error parsing document EDITORIALPARSER 2, ERROR=")) << text;
    }
}

// Points the resource folder at a temporary folder, so the shipped-copy reader finds only what a
// test writes.
class EditorialFileTest : public test::IsolatedHomeTest {
protected:
    void SetUp() override {
        IsolatedHomeTest::SetUp();
        Paths::setResourceFolder(resources_.path());
    }
    void TearDown() override {
        Paths::setResourceFolder("");
        IsolatedHomeTest::TearDown();
    }
    test::TempDir resources_;
};

// Missing files give empty results and no log lines at all.
TEST_F(EditorialFileTest, MissingFilesReadAsEmpty) {
    LogCapture log;
    EXPECT_TRUE(EditorialParser::parseInitialAppEditorials().getAllParsedEditorials().empty());
    EXPECT_TRUE(EditorialParser::parseSavedEditorialsFromDisk().getAllParsedEditorials().empty());
    EXPECT_TRUE(log.lines().empty());
}

// The shipped copy logs under prefix 1 and the saved one under prefix 2. Each keeps the article
// before its fault.
TEST_F(EditorialFileTest, EachSourceLogsItsOwnFailure) {
    writeFile(resources_.file("editorials.xml"), "<editorials><editorial editorialid=\"4\"/><oops");
    writeFile(documents() + "/editorials.xml", "<editorials><editorial editorialid=\"5\"/><oops");
    LogCapture log;
    EXPECT_EQ(EditorialParser::parseInitialAppEditorials().getAllParsedEditorials().size(), 1u);
    EXPECT_TRUE(log.contains("Error parsing document EDITORIALPARSER 1, ERROR="));
    EXPECT_EQ(EditorialParser::parseSavedEditorialsFromDisk().getAllParsedEditorials().size(), 1u);
    EXPECT_TRUE(log.contains("Error parsing document EDITORIALPARSER 2, ERROR="));
}

TEST(EditorialWriterTest, WritesTheFileLayout) {
    EditorialParser parser = EditorialParser::parseText(kOneArticle, "E=");
    // Body attributes come out in key order (caption, roundcorner, type, url), not file order.
    EXPECT_EQ(EditorialManager::textForEditorials(parser.getAllParsedEditorials()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<editorials version=\"1.0\" >\n"
              "\t<editorial editorialid=\"7\" category=\"2\" favorized=\"YES\" maineditorialimagepath=\"editorial_main\" "
              "title=\"Grain &amp; &quot;ISO&quot;\" titlecolor=\"#112233\" >\n"
              "\t\t<editorialobjects text=\"PHA+SGk8L3A+\" type=\"text\" />\n"
              "\t\t<editorialobjects caption=\"kept\" roundcorner=\"NO\" type=\"image\" url=\"pic\" />\n"
              "\t</editorial>\n</editorials>");
    // An empty list still writes the declaration and an empty root element.
    EXPECT_EQ(EditorialManager::textForEditorials({}),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<editorials version=\"1.0\" >\n</editorials>");
}

// Tab, newline, "<", "&", double and single quotes and a negative id all survive writing and
// reading. Favorized, never set, reads back false.
TEST(EditorialWriterTest, MarkupInTitlesAndTextsSurvivesARoundTrip) {
    auto e = std::make_shared<Editorial>();
    e->setEditorialId(-4);
    e->setTitle("Tri-X & \"Pan F\" <50>\tline\nbreak");
    e->setTitleColor("#a&b\"");
    e->setMainEditorialImagePath("editorial/4_e_mainimage.png");
    e->setEditorialObjects({{{"type", "text"}, {"text", "x<y & \"z\""}, {"odd", "'single'"}}});
    EditorialParser back = EditorialParser::parseText(EditorialManager::textForEditorials({e}), "E=");
    ASSERT_EQ(back.getAllParsedEditorials().size(), 1u);
    const Editorial& r = *back.getAllParsedEditorials()[0];
    EXPECT_EQ(r.getEditorialId(), -4);
    EXPECT_EQ(r.getTitle(), e->getTitle());
    EXPECT_EQ(r.getTitleColor(), e->getTitleColor());
    EXPECT_EQ(r.getMainEditorialImagePath(), e->getMainEditorialImagePath());
    EXPECT_EQ(r.getEditorialObjects(), e->getEditorialObjects());
    EXPECT_FALSE(r.getFavorized());
}

TEST(EditorialPictureNameTest, NamesFromFilesCannotLeaveTheirFolders) {
    const std::pair<const char*, bool> cases[] = {
        {"editorial/3_e_mainimage.png", true}, {"editorial_grain_main.jpg", true}, {"a..b.png", true},
        {"../secret.png", false},              {"editorial/../../x.png", false},   {"/etc/passwd", false},
        {"..", false},                         {"a\\..\\b", false},                {"", false},
        {"a\nb", false}};
    // Relative names inside the folder are accepted, even with ".." inside a word. Any ".."
    // segment, an absolute path, a backslash path, an empty name or a newline is refused.
    for (const auto& [name, safe] : cases) EXPECT_EQ(Editorial::isSafePictureName(name), safe) << name;
}

} // namespace
} // namespace halvane
