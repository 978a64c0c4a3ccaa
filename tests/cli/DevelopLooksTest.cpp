// Custom films from the command line: import, develop, export, remove.
#include <cstring>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "app/develop/DevelopRun.h"
#include "film/CustomFilms.h"
#include "foundation/Settings.h"
#include "platform/Paths.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/PngCodec.h"
#include "support/TestSupport.h"

using namespace halvane;

namespace {

// Fixture like DevelopFixture, but it builds its own gradient photograph and empties both streams
// before every run. The base setup runs before the Settings reload, and the resource folder is set
// before any run looks for the shipped films.
class DevelopLooksTest : public test::IsolatedHomeTest {
protected:
    void SetUp() override {
        IsolatedHomeTest::SetUp();
        Settings::reloadInstanceForTesting();
        Paths::setResourceFolder(HALVANE_RESOURCE_DIR);
        // A 64 by 48 gradient whose channels all stay within a byte: red x*4 runs 0 to 252, green
        // y*5 runs 0 to 235, and blue 255-x*2 falls from 255 to 129.
        auto picture = Bitmap::createUninitialized(64, 48);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                uint8_t* p = picture->pixel(x, y);
                p[0] = uint8_t(x * 4), p[1] = uint8_t(y * 5), p[2] = uint8_t(255 - x * 2), p[3] = 255;
            }
        photo_ = work_.file("photo.png");
        test::writeFile(photo_, *encodePng(*picture));
    }
    void TearDown() override {
        // The resource folder is cleared before the base teardown so a later test does not inherit
        // it.
        Paths::setResourceFolder("");
        IsolatedHomeTest::TearDown();
    }
    // Runs as the command line would, with "-q" put in front of every argument list. A parse
    // failure returns 2 with the message in err_; otherwise the code comes from runDevelop. The
    // streams are emptied first, so each check sees only this run's output.
    int run(std::vector<std::string> args) {
        out_.str("");
        err_.str("");
        std::string error;
        args.insert(args.begin(), "-q");
        auto options = parseDevelopOptions(args, &error);
        if (!options) {
            err_ << error;
            return 2;
        }
        return runDevelop(*options, out_, err_);
    }
    // The lookup's entries without its header lines.
    static std::string entries(const std::string& cube) { return cube.substr(cube.find("DOMAIN_MAX")); }
    test::TempDir work_;
    std::string photo_;
    std::ostringstream out_, err_;
};

} // namespace

// Parsing only, nothing run: each row is accepted when its error text is empty, or else refused
// with a message containing that text.
TEST_F(DevelopLooksTest, OptionsForImportAndRemoval) {
    struct Case {
        std::vector<std::string> args;
        const char* error; // empty: accepted
    } cases[] = {
        {{"--import-lut", "a.cube", "--name", "Mine"}, ""},
        {{"--import-lut", "a.png", "--name", "Mine", "--iso", "800", "--group", "BW"}, ""},
        {{"--remove-film", "Mine"}, ""},
        {{"--import-lut", "a.cube"}, "needs --name"},
        {{"--import-lut"}, "needs a .cube"},
        {{"--import-lut", "a.cube", "--name", "M", "--group", "slide"}, "--group is color or bw"},
        {{"--import-lut", "a.cube", "--name", "M", "--iso", "fast"}, "--iso needs a whole number"},
        {{"--name", "Mine", "-o", "x.png", "in.png"}, "go with --import-lut"},
        {{"--import-lut", "a.cube", "--name", "M", "--remove-film", "N"}, "one at a time"},
        {{"--remove-film"}, "needs an id or a name"},
    };
    for (const auto& c : cases) {
        std::string error;
        auto options = parseDevelopOptions(c.args, &error);
        // Tests the first character, so an empty literal marks an accepted case.
        if (*c.error == 0) {
            EXPECT_TRUE(options) << c.args[0] << ": " << error;
        } else {
            EXPECT_FALSE(options) << c.args[0];
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    // A null error pointer is accepted. The group given as "bw" is stored as "Bw", and the usage
    // text shows the import form.
    auto options = parseDevelopOptions({"--import-lut", "a.png", "--name", "Mine", "--iso", "800", "--group", "bw"}, nullptr);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->importGroup, "Bw");
    EXPECT_EQ(options->importIso, 800);
    EXPECT_NE(std::string(developUsage()).find("--import-lut FILE --name NAME"), std::string::npos);
}

// One custom film through its whole life: Tri-X exported as a cube, imported under a new name,
// listed, developed, exported again and removed. An edit saved while it existed must still develop
// afterwards.
TEST_F(DevelopLooksTest, AnImportedLookDevelopsExportsAndIsRemovedWhileItsEditsStillDevelop) {
    ASSERT_EQ(run({"--export-lut", "Tri-X", work_.file("trix.cube")}), 0) << err_.str();
    ASSERT_EQ(run({"--import-lut", work_.file("trix.cube"), "--name", "My Tri-X", "--group", "bw", "--iso", "800"}), 0)
        << err_.str();
    // The import prints one tab-separated line: the first custom id, the group, "Custom", the name
    // and the ISO.
    const std::string line = std::to_string(CustomFilms::kFirstId) + "\tBw\tCustom\tMy Tri-X\t800\n";
    EXPECT_EQ(out_.str(), line);
    ASSERT_EQ(run({"--list-films"}), 0);
    EXPECT_NE(out_.str().find(line), std::string::npos);

    // The same look as the film it came from: the same picture without grain.
    ASSERT_EQ(run({"--film", "Tri-X", "--no-grain", "-o", work_.file("a.png"), photo_}), 0) << err_.str();
    // The name is matched without regard to case. The edit saved here is replayed at the end,
    // after the film is removed.
    ASSERT_EQ(run({"--film", "my tri-x", "--no-grain", "--save-print", work_.file("edit.xml"), "-o",
                   work_.file("b.png"), photo_}),
              0)
        << err_.str();
    auto a = decodeImageFile(work_.file("a.png")), b = decodeImageFile(work_.file("b.png"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(std::memcmp(a->data(), b->data(), a->byteCount()), 0);
    // A custom film can also be chosen by its numeric id.
    ASSERT_EQ(run({"--film", std::to_string(CustomFilms::kFirstId), "-o", work_.file("c.png"), photo_}), 0);

    ASSERT_EQ(run({"--export-lut", "My Tri-X", work_.file("mine.cube")}), 0) << err_.str();
    // Only the entries are compared, because the header lines of the two files may differ.
    EXPECT_EQ(entries(test::readFile(work_.file("mine.cube"))), entries(test::readFile(work_.file("trix.cube"))));

    // Only custom films can be removed; then the name is unknown.
    EXPECT_EQ(run({"--remove-film", "Tri-X"}), 2);
    // Naming a shipped film exits with 2 and says there is no custom film.
    EXPECT_NE(err_.str().find("no custom film"), std::string::npos) << err_.str();
    // Removal also ignores case. Afterwards the name is unknown, so developing with it or removing
    // it again exits with 2.
    ASSERT_EQ(run({"--remove-film", "MY TRI-X"}), 0) << err_.str();
    EXPECT_EQ(run({"--film", "My Tri-X", "-o", work_.file("d.png"), photo_}), 2);
    EXPECT_EQ(run({"--remove-film", "My Tri-X"}), 2);
    // An edit saved with it still develops with its look (read afresh: the
    // last lookup read is kept, so another film's is read first).
    ASSERT_EQ(run({"--export-lut", "Portra 400", work_.file("portra.cube")}), 0);
    // The edit from before the removal gives exactly the pixels of b.png.
    ASSERT_EQ(run({"--print", work_.file("edit.xml"), "--no-grain", "-o", work_.file("e.png"), photo_}), 0)
        << err_.str();
    auto e = decodeImageFile(work_.file("e.png"));
    ASSERT_TRUE(e);
    EXPECT_EQ(std::memcmp(e->data(), b->data(), b->byteCount()), 0);
}

// Each refused import exits with 1 and a reason. At the end no custom film is listed and no lookup
// picture exists for the first id.
TEST_F(DevelopLooksTest, BadLookupsAndNamesAreRefusedAndNothingIsStored) {
    // LUT_3D_SIZE 2 asks for 2^3 = 8 entries: short.cube gives 2, good.cube all 8 corners.
    test::writeFile(work_.file("short.cube"), "LUT_3D_SIZE 2\n0 0 0\n1 1 1\n");
    test::writeFile(work_.file("good.cube"),
                    "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* reason;
    } cases[] = {
        {{"--import-lut", work_.file("short.cube"), "--name", "Short"}, 1, "needs 8 entries"},
        {{"--import-lut", work_.file("missing.cube"), "--name", "Missing"}, 1, "cannot open"},
        {{"--import-lut", photo_, "--name", "Photo"}, 1, "level^3 pixels a side"},
        {{"--import-lut", work_.file("good.cube"), "--name", "Portra 400"}, 1, "already exists"},
        {{"--import-lut", work_.file("good.cube"), "--name", ""}, 1, "needs a name"},
        {{"--import-lut", work_.file("good.cube"), "--name", "Fast", "--iso", "12800"}, 1, "ISO must be one of"},
    };
    for (const auto& c : cases) {
        // The fourth argument is the name, used to tell the failing case apart.
        EXPECT_EQ(run(c.args), c.code) << c.args[3];
        EXPECT_NE(err_.str().find(c.reason), std::string::npos) << err_.str();
    }
    ASSERT_EQ(run({"--list-films"}), 0);
    // No "Custom" anywhere in the listing means none of the refused imports was stored.
    EXPECT_EQ(out_.str().find("Custom"), std::string::npos);
    EXPECT_FALSE(fileExists(CustomFilms::lookupPicturePath(CustomFilms::kFirstId)));
}
