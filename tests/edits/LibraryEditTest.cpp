// Every edit file the program writes develops on the command line, and a
// library photo's own edit develops there as the darkroom saved it.
#include <filesystem>

#include <gtest/gtest.h>

#include "edits/EditsSupport.h"
#include "layers/DarkroomLayer.h"
#include "platform/AdjustmentSidecar.h"
#include "platform/photos/PhotoLibrary.h"
#include "print/DateStamp.h"
#include "print/Development.h"
#include "print/EditFile.h"
#include "print/save/AssetModifier.h"
#include "print/save/PrintReopener.h"

using namespace halvane;
using namespace halvane::test;
namespace fs = std::filesystem;

namespace {

// Paths inside the library, made full by at(): the photo the library shows, the copy kept in the
// album's originals folder once the photo is modified, and the sidecar beside that copy that holds
// the edit.
constexpr const char* kPhoto = "Trips/IMG_1.jpg";
constexpr const char* kOriginal = "Trips/.halvane-originals/IMG_1.jpg";
constexpr const char* kSidecar = "Trips/.halvane-originals/IMG_1.jpg.halvane.xml";

// Gives each test a PhotoLibrary over the test's root folder. The library can work on a worker, so
// TearDown waits for it before the library is dropped and the base fixture removes the files.
class LibraryEditTest : public EditsTest {
protected:
    void SetUp() override {
        EditsTest::SetUp();
        library_ = std::make_shared<PhotoLibrary>(root());
    }
    void TearDown() override {
        // The null check covers tests that reset library_ themselves, as the command-line error
        // test does.
        if (library_) library_->waitForWorker();
        library_.reset();
        EditsTest::TearDown();
    }

    // Starts the asynchronous reopen and pumps events until its callback fills the result. If that
    // never happens, the expectation fails and an empty ReopenedPhoto comes back, so callers must
    // check picture or print before using them.
    ReopenedPhoto reopen(const PhotoAsset& asset) {
        std::optional<ReopenedPhoto> reopened;
        PrintReopener::reopen(library_, asset, CancelToken(), [&](ReopenedPhoto r) { reopened = std::move(r); });
        EXPECT_TRUE(runEventsUntil([&] { return reopened.has_value(); }));
        return reopened.value_or(ReopenedPhoto{});
    }

    // A photo of the library edited in the darkroom and saved as a
    // modification: the picture saved, and the edit.
    struct Saved {
        BitmapRef picture;
        // The print holds the layer records that go into the sidecar. The picture is what
        // developing those layers produced, and every later develop must match it pixel for pixel.
        PrintRef print;
    };
    // Writes a fresh 360 by 240 JPEG with a capture date and opens it as the darkroom does. It
    // builds a four-layer stack, develops it and saves it through AssetModifier. On any failure it
    // returns an empty Saved, which callers detect through picture.
    Saved modifyInTheDarkroom() {
        putFile(at(kPhoto), makeJpeg(360, 240, 150, "2021:06:01 12:00:00"));
        auto asset = library_->fetchAsset(kPhoto);
        EXPECT_TRUE(asset);
        if (!asset) return {};
        const ReopenedPhoto opened = reopen(*asset);
        EXPECT_TRUE(opened.picture) << opened.error;
        // A photo that was never modified has no stored edit, so reopening it gives a picture but
        // no print.
        EXPECT_FALSE(opened.print);
        if (!opened.picture) return {};

        // The catalogue's ISO for film 1 is set before the film layer is made, so the saved edit
        // records 100. The first test then moves the catalogue to 1600 to show that the stored
        // value wins.
        chooseIso(1, 100);
        LayerEngine engine;
        // Lays the layers out against the same fit box as the darkroom's default window.
        engine.setDisplayFitBox(DarkroomGeometry::defaultWindow().displayFitBox());
        engine.addNegativeToLayerEngine(opened.picture);
        engine.createOrReuseLayerOfType(kLayerFilm, "1");
        engine.createOrReuseLayerOfType(kLayerLightLeak, "2")->setFilterValue(0.7);
        engine.createOrReuseLayerOfType(kLayerExposure, "")->setFilterValue(-0.4);
        engine.createOrReuseLayerOfType(kLayerDate, "");
        for (int i = 0; i < engine.getNumberOfLayers(); ++i) engine.getLayerAtPosition(i)->resetEveryTempVariable();
        Saved saved;
        saved.print = Development::updateCurrentPrintWithDataFromLayerEngine(engine);
        // The date layer's text is built as the darkroom shows it: the photo's creation date set
        // against now, in the year order chosen in settings.
        const std::string dateText = DateStamp::textForDate(
            DateStamp::dateToShow(asset->creationDate(), std::chrono::system_clock::now()),
            Settings::getInstance().getShowYearFirst());
        saved.picture = developAsTheDarkroom(*saved.print, opened.picture, dateText);
        if (!saved.picture) return {};

        std::optional<bool> ok;
        // Replaces the library photo with the developed picture and stores the layer records
        // beside the kept original. The callback reports success and a message, and events are
        // pumped until it fires.
        AssetModifier::modifyAsset(library_, *asset, saved.picture, saved.print->getLayerInformationArray(),
                                   [&](bool done, const std::string&) { ok = done; });
        EXPECT_TRUE(runEventsUntil([&] { return ok.has_value(); }));
        EXPECT_TRUE(ok.value_or(false));
        return saved;
    }

    // Shared because PrintReopener and AssetModifier both take the library by shared pointer.
    std::shared_ptr<PhotoLibrary> library_;
};

} // namespace

// Saves an edit, then develops it three times from the command line and once by reopening it. Each
// result must equal the saved picture exactly, and the library's three files must stay byte for
// byte as they were.
TEST_F(LibraryEditTest, TheSidecarAndEditOfDevelopTheDarkroomsSavedPicture) {
    const Saved saved = modifyInTheDarkroom();
    ASSERT_TRUE(saved.picture);
    const std::string sidecar = readFile(at(kSidecar));
    // The print XML is stored as escaped text inside the sidecar, so it is searched for in escaped
    // form.
    ASSERT_NE(sidecar.find("&lt;print&gt;"), std::string::npos) << sidecar;
    const std::string photoBytes = readFile(at(kPhoto)), originalBytes = readFile(at(kOriginal));
    // The catalogue moves on; the stored edit keeps its ISO.
    chooseIso(1, 1600);

    // --edit-of is given only the library photo. PNG output keeps the comparison free of
    // compression loss.
    ASSERT_EQ(run({"--edit-of", at(kPhoto), "--png", "-o", work_.file("edit-of.png")}), 0) << err_.str();
    EXPECT_TRUE(samePixels(decodeImageFile(work_.file("edit-of.png")), saved.picture));

    // The same edit given explicitly: the sidecar as the print, and the kept original as input
    // rather than the modified photo, which already carries the edit.
    ASSERT_EQ(run({"--print", at(kSidecar), "--png", "-o", work_.file("sidecar.png"), at(kOriginal)}), 0)
        << err_.str();
    EXPECT_TRUE(samePixels(decodeImageFile(work_.file("sidecar.png")), saved.picture));

    // Into a folder, named after the photo.
    fs::create_directories(work_.file("out"));
    // When -o names an existing folder, the output is written inside it under the photo's name
    // with the format's extension.
    ASSERT_EQ(run({"--edit-of", at(kPhoto), "--png", "-o", work_.file("out")}), 0) << err_.str();
    EXPECT_TRUE(samePixels(decodeImageFile(work_.file("out/IMG_1.png")), saved.picture));

    // Reopened in the darkroom and saved again: the same picture.
    auto asset = library_->fetchAsset(kPhoto);
    ASSERT_TRUE(asset);
    const ReopenedPhoto again = reopen(*asset);
    // The photo now has a stored edit, so the reopen must yield a print; printError says why if it
    // does not.
    ASSERT_TRUE(again.print) << again.printError;
    const std::string dateText = DateStamp::textForDate(
        DateStamp::dateToShow(asset->creationDate(), std::chrono::system_clock::now()), false);
    EXPECT_TRUE(samePixels(developAsTheDarkroom(*again.print, again.picture, dateText), saved.picture));

    // Nothing of the library changed.
    EXPECT_EQ(readFile(at(kPhoto)), photoBytes);
    EXPECT_EQ(readFile(at(kOriginal)), originalBytes);
    EXPECT_EQ(readFile(at(kSidecar)), sidecar);

    // The modification is written at quality 1.0 with full chroma: the date
    // digits keep their colour.
    auto stored = decodeImageFile(at(kPhoto));
    ASSERT_TRUE(stored);
    const int w = stored->width(), h = stored->height();
    // Compares only the lower right area, from 3/5 of the width and 4/5 of the height to the
    // edges, allowing a largest difference of 8. For a 360 by 240 picture, that area is x 216 to
    // 360 and y 192 to 240.
    EXPECT_LE(largestDifference(*stored, *saved.picture, w * 3 / 5, h * 4 / 5, w, h), 8);
}

// Each bad request runs with the library gone. It must exit with its code, name its reason, write
// no output, and leave the photo and sidecar bytes unchanged.
TEST_F(LibraryEditTest, EditOfSaysWhyItCannotAndWritesNothing) {
    ASSERT_TRUE(modifyInTheDarkroom().picture);
    // The command line alone from here: no library carries changes through.
    library_->waitForWorker();
    library_.reset();
    const std::string photo = at(kPhoto);
    // A plain photo with no edit, for the first case.
    putFile(at("Trips/IMG_2.jpg"), makeJpeg(40, 30, 20));
    struct Case {
        std::vector<std::string> args;
        std::function<void()> spoil;
        int code;
        const char* reason;
    };
    const std::string out = work_.file("out.png");
    // Code 1 is a refused request with a reason. Code 2 marks arguments that cannot go together;
    // there the reason is empty, and find of an empty string always succeeds. The last two cases
    // spoil the files and leave them spoiled, so they must stay last. The final case also removes
    // the journal, so that the missing original is what gets reported.
    const Case cases[] = {
        {{"--edit-of", at("Trips/IMG_2.jpg"), "-o", out}, {}, 1, "holds no edit"},
        {{"--edit-of", at("Trips/IMG_9.jpg"), "-o", out}, {}, 1, "no such photo"},
        {{"--edit-of", at("Trips"), "-o", out}, {}, 1, "is not a photo"},
        {{"--edit-of", photo, "-o", at(kOriginal)}, {}, 1, "kept original"},
        {{"--edit-of", photo, "-o", out, photo}, {}, 2, ""},
        {{"--edit-of", photo, "--print", at(kSidecar), "-o", out}, {}, 2, ""},
        {{"--edit-of", photo, "-o", out}, [&] { putFile(at(kOriginal) + ".journal", "modify\n"); }, 1,
         "middle of a change"},
        {{"--edit-of", photo, "-o", out}, [&] { fs::remove(at(kOriginal) + ".journal"); fs::remove(at(kOriginal)); },
         1, "original"},
    };
    for (const Case& c : cases) {
        // The spoiling runs before the snapshots, so the check covers only what the command itself
        // writes.
        if (c.spoil) c.spoil();
        const std::string photoBytes = readFile(photo);
        const std::string sidecarBytes = readFile(at(kSidecar));
        // Cleared so each reason is searched for only in its own case's output.
        err_.str("");
        EXPECT_EQ(run(c.args), c.code) << c.args[1] << " " << err_.str();
        EXPECT_NE(err_.str().find(c.reason), std::string::npos) << err_.str();
        EXPECT_FALSE(fs::exists(out)) << c.args[1];
        EXPECT_EQ(readFile(photo), photoBytes);
        EXPECT_EQ(readFile(at(kSidecar)), sidecarBytes);
    }
}

// ---- damaged and foreign sidecars ------------------------------------------------

namespace {

// A one-layer print with a filter value of 0.5. The cases below wrap it in a sidecar or damage it.
const std::string kGoodPrint =
    "<print>\n<layerinformation>\n\t<layertype value=\"1.000000\" />\n\t<filtervalue value=\"0.500000\" />"
    "\n</layerinformation>\n</print>";

// Wraps print text in a sidecar carrying this program's identifier and version by default. Passing
// other values makes a sidecar that reads as another program's.
std::string sidecarOf(const std::string& data, const std::string& identifier = kPrintFormatIdentifier,
                      const std::string& version = kPrintFormatVersion) {
    return AdjustmentSidecar::serialize({identifier, version, data});
}

// Builds a print of n bare layer records. With 10000 records, the reason must mention layers.
std::string manyLayers(size_t n) {
    std::string xml = "<print>";
    for (size_t i = 0; i < n; ++i) xml += "\n<layerinformation>\n\t<layertype value=\"1\" />\n</layerinformation>";
    return xml + "\n</print>";
}

// A named sidecar text, the exit code it must produce, and part of the reason the error must
// contain.
struct BadSidecar {
    const char* name;
    std::string text;
    int code;
    const char* reason;
};

// Truncated cuts a good sidecar in half. DocumentType declares an entity and uses it in the data.
// AnotherVersion keeps the identifier but changes the version, and is still reported as another
// program's. NoPrint is well formed but holds no print, and gets code 2 rather than 1.
std::vector<BadSidecar> badSidecars() {
    const std::string good = sidecarOf(kGoodPrint);
    return {
        {"Truncated", good.substr(0, good.size() / 2), 1, "damaged"},
        {"NotXml", "<adjustmentdata formatidentifier=\"x\"", 1, "damaged"},
        {"DocumentType",
         "<?xml version=\"1.0\"?><!DOCTYPE adjustmentdata [<!ENTITY a \"aaaa\">]>"
         "<adjustmentdata formatidentifier=\"" + std::string(kPrintFormatIdentifier) +
             "\" formatversion=\"1.0\"><data encoding=\"text\">&a;</data></adjustmentdata>",
         1, "document type"},
        {"NoData", "<adjustmentdata formatidentifier=\"a\" formatversion=\"1.0\"></adjustmentdata>", 1, "no data"},
        {"BadBase64",
         "<adjustmentdata formatidentifier=\"" + std::string(kPrintFormatIdentifier) +
             "\" formatversion=\"1.0\"><data encoding=\"base64\">!!!</data></adjustmentdata>",
         1, "base64"},
        {"AnotherProgram", sidecarOf(kGoodPrint, "com.example.other.saved"), 1, "another program"},
        {"AnotherVersion", sidecarOf(kGoodPrint, kPrintFormatIdentifier, "1.1"), 1, "another program"},
        {"DamagedPrint", sidecarOf("<print><layerinformation><layertype value=\"1\" />"), 1, "damaged"},
        {"TooManyLayers", sidecarOf(manyLayers(10000)), 1, "layers"},
        {"NoPrint", sidecarOf("<notaprint/>"), 2, "holds no edit"},
    };
}

// GoogleTest prints parameters through this, so a failure names the case instead of dumping the
// text.
void PrintTo(const BadSidecar& bad, std::ostream* out) { *out << bad.name; }

class BadSidecarOnTheCommandLine : public EditsTest, public ::testing::WithParamInterface<BadSidecar> {};

} // namespace

// Each damaged sidecar, given with both --print and --save-print, must fail with its code and
// reason, and the error must name the sidecar path. Neither the PNG nor the re-saved print may
// appear, and the photo and sidecar must stay unchanged.
TEST_P(BadSidecarOnTheCommandLine, IsAClearErrorAndWritesNothing) {
    const std::string photo = work_.file("photo.jpg");
    const std::string photoBytes = makeJpeg(48, 32, 120);
    putFile(photo, photoBytes);
    // Placed in an originals folder beside the photo, as the library lays them out, though only
    // --print names it here.
    const std::string sidecar = work_.file(".halvane-originals/photo.jpg.halvane.xml");
    putFile(sidecar, GetParam().text);
    const int code = run({"--print", sidecar, "--save-print", work_.file("again.xml"), "--png", "-o",
                          work_.file("out.png"), photo});
    EXPECT_EQ(code, GetParam().code) << err_.str();
    EXPECT_NE(err_.str().find(GetParam().reason), std::string::npos) << err_.str();
    EXPECT_NE(err_.str().find(sidecar), std::string::npos) << "the error names the file: " << err_.str();
    EXPECT_FALSE(fs::exists(work_.file("out.png")));
    EXPECT_FALSE(fs::exists(work_.file("again.xml")));
    EXPECT_EQ(readFile(photo), photoBytes);
    EXPECT_EQ(readFile(sidecar), GetParam().text);
}

// Names each instance by its name field, so those names must stay unique and usable as test names.
INSTANTIATE_TEST_SUITE_P(Edits, BadSidecarOnTheCommandLine, ::testing::ValuesIn(badSidecars()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EditFile, ReadsAPrintAndASidecarAlike) {
    for (const std::string& text : {kGoodPrint, sidecarOf(kGoodPrint), "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- ours -->" +
                                                                             sidecarOf(kGoodPrint).substr(39)}) {
        EditFile file = EditFile::fromText(text, "edit");
        ASSERT_TRUE(file.print) << file.error << "\n" << text;
        ASSERT_EQ(file.print->getLayerInformationArray().size(), 1u);
        EXPECT_EQ(file.print->getLayerInformationArray()[0]->getDouble("filtervalue"), 0.5);
    }
    EXPECT_FALSE(EditFile::isSidecar(kGoodPrint));
    EXPECT_TRUE(EditFile::isSidecar(sidecarOf(kGoodPrint)));
}
