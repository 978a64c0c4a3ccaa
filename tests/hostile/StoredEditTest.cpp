// Stored edits that are damaged or ask for too much: each is refused whole
// with its reason, by the reader, by the command line and when a library
// photo is reopened, and nothing of the user's is touched.
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "app/develop/DevelopOptions.h"
#include "app/develop/DevelopRun.h"
#include "film/FilmLook.h"
#include "foundation/Settings.h"
#include "foundation/Util.h"
#include "layers/DarkroomLayer.h"
#include "platform/Paths.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/PngCodec.h"
#include "platform/photos/AdjustmentSidecar.h"
#include "platform/photos/PhotoLibrary.h"
#include "hostile/HostileSupport.h"
#include "photos/PhotoTestSupport.h"
#include "layers/LayerEngine.h"
#include "print/Development.h"
#include "print/DevelopmentBudget.h"
#include "print/Print.h"
#include "print/PrintParser.h"
#include "print/save/PrintReopener.h"

using namespace halvane;
using namespace halvane::test;
namespace fs = std::filesystem;

namespace {

// Builds one layerinformation element with values written to six decimals, as stored edits hold
// them. extra adds further child elements inside it.
std::string layer(int type, const std::string& extra = {}) {
    return "\n<layerinformation>\n\t<layertype value=\"" + std::to_string(type) +
           ".000000\" />\n\t<filtervalue value=\"1.000000\" />\n\t<visible value=\"1.000000\" />" + extra +
           "\n</layerinformation>";
}

std::string film(int id) { return layer(kLayerFilm, "\n\t<filmid value=\"" + std::to_string(id) + ".000000\" />"); }

// Values are taken as text, so the cases can store negative, zero or out-of-range numbers exactly
// as written.
std::string crop(const std::string& x, const std::string& y, const std::string& w, const std::string& h) {
    return layer(kLayerCrop, "\n\t<cropProcRect.origin.x value=\"" + x + "\" />\n\t<cropProcRect.origin.y value=\"" + y +
                                 "\" />\n\t<cropProcRect.size.width value=\"" + w +
                                 "\" />\n\t<cropProcRect.size.height value=\"" + h + "\" />");
}

std::string print(const std::string& layers) { return "<print>" + layers + "\n</print>"; }

// Alternates films 1 and 2 (three layers give 1, 2, 1), so the stack holds more than one film.
std::string filmLayers(int count) {
    std::string layers;
    for (int i = 0; i < count; ++i) layers += film(i % 2 == 0 ? 1 : 2);
    return layers;
}

// A good edit: a film, an exposure and a crop with area.
const std::string kGood = print(film(1) + layer(kLayerExposure) + crop("0.1", "0.1", "0.5", "0.5"));

// One damaged edit: reason is a piece of the expected error, matched as a substring.
struct DamagedEdit {
    const char* name;
    std::string xml;
    const char* reason; // part of the error
};
void PrintTo(const DamagedEdit& c, std::ostream* os) { *os << c.name; }

// Each case must be refused whole. The crop cases change one value of an otherwise valid crop: a
// negative width, a zero height, an origin x of 1.5 and an origin y of -2.
std::vector<DamagedEdit> damagedEdits() {
    std::string notUtf8 = kGood;
    // Two bytes that are not valid UTF-8 go just before the first "1.000000" value of an otherwise
    // whole edit.
    notUtf8.insert(notUtf8.find("1.000000"), "\xff\xfe");
    // Any DOCTYPE is refused as a document type, even one whose entity is harmless. In the bomb, a
    // is 10 characters, b is ten a's (100) and c is ten b's (1000), and it is refused for the same
    // reason. An entity used with no declaration counts as damage. PrintInPrint nests a second
    // print element.
    return {
        {"Truncated", kGood.substr(0, kGood.size() * 2 / 3), "damaged"},
        {"NotUtf8", notUtf8, "damaged"},
        {"Entities",
         "<!DOCTYPE print [<!ENTITY v \"1.000000\">]><print><layerinformation><layertype value=\"1\" />"
         "<filtervalue value=\"&v;\" /></layerinformation></print>",
         "document type"},
        {"EntityBomb",
         "<!DOCTYPE print [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><print><layerinformation><layerName value=\"&c;\" />"
         "</layerinformation></print>",
         "document type"},
        {"UndefinedEntity", print(layer(kLayerExposure, "\n\t<layerName value=\"&nothing;\" />")), "damaged"},
        {"OneLayerTooMany", print(filmLayers(int(PrintParser::kMaxLayers) + 1)), "layers"},
        {"TenThousandFilmLayers", print(filmLayers(10000)), "layers"},
        {"CropNegativeWidth", print(crop("0.1", "0.1", "-0.5", "0.5")), "crops"},
        {"CropZeroHeight", print(crop("0.1", "0.1", "0.5", "0")), "crops"},
        {"CropOriginOutside", print(crop("1.5", "0.1", "0.5", "0.5")), "crops"},
        {"CropOriginAbove", print(crop("0.1", "-2", "0.5", "0.5")), "crops"},
        {"PrintInPrint", "<print>" + film(1) + print(film(2)) + "\n</print>", "more than one"},
    };
}

class DamagedEditTest : public ::testing::TestWithParam<DamagedEdit> {};

} // namespace

// Exactly kMaxLayers layers read whole while OneLayerTooMany's kMaxLayers + 1 is refused, so the
// limit is inclusive.
TEST(StoredEditLimits, AGoodEditAndOneAtTheLayerLimitAreReadWhole) {
    auto good = PrintParser::parseXMLFromData(kGood);
    ASSERT_TRUE(good);
    EXPECT_EQ(good->getError(), "");
    ASSERT_TRUE(good->getPrint());
    // A film, an exposure and a crop make three layers.
    EXPECT_EQ(good->getPrint()->getLayerInformationArray().size(), 3u);

    auto full = PrintParser::parseXMLFromData(print(filmLayers(int(PrintParser::kMaxLayers))));
    EXPECT_EQ(full->getError(), "");
    ASSERT_TRUE(full->getPrint());
    EXPECT_EQ(full->getPrint()->getLayerInformationArray().size(), PrintParser::kMaxLayers);
}

TEST_P(DamagedEditTest, TheReaderRefusesItWholeWithAReason) {
    auto parser = PrintParser::parseXMLFromData(GetParam().xml);
    ASSERT_TRUE(parser);
    // A parser comes back even for a refusal; only getPrint is empty, so no part of the edit can
    // be used.
    EXPECT_FALSE(parser->getPrint()) << "part of a damaged edit passed for the edit";
    EXPECT_NE(parser->getError().find(GetParam().reason), std::string::npos) << parser->getError();
}

INSTANTIATE_TEST_SUITE_P(Hostile, DamagedEditTest, ::testing::ValuesIn(damagedEdits()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the command line ----------------------------------------------------------

namespace {

// Each damaged edit is fed again through the command line's --print option.
class DamagedEditOnTheCommandLine : public CommandLineTest, public ::testing::WithParamInterface<DamagedEdit> {};

} // namespace

TEST_P(DamagedEditOnTheCommandLine, IsAnErrorAndWritesNothing) {
    const std::string photo = work_.file("photo.png");
    const std::string bytes = makePng(48, 32, 120);
    putFile(photo, bytes);
    putFile(work_.file("edit.xml"), GetParam().xml);
    // --save-print and -o name the two files the run would write. Both must be absent afterwards,
    // so a refused edit leaves no partial output.
    const int code = run({"-q", "--print", work_.file("edit.xml"), "--save-print", work_.file("again.xml"), "--png",
                          "-o", work_.file("out.png"), photo});
    EXPECT_EQ(code, 1) << err_.str();
    EXPECT_NE(err_.str().find(GetParam().reason), std::string::npos) << err_.str();
    EXPECT_FALSE(fs::exists(work_.file("out.png")));
    EXPECT_FALSE(fs::exists(work_.file("again.xml")));
    // The input photo and the edit file are compared byte for byte with what was put there.
    EXPECT_EQ(readFile(photo), bytes);
    EXPECT_EQ(readFile(work_.file("edit.xml")), GetParam().xml);
}

INSTANTIATE_TEST_SUITE_P(Hostile, DamagedEditOnTheCommandLine, ::testing::ValuesIn(damagedEdits()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a budget for the development's memory ------------------------------------------

namespace {

// Sets the budget for one test and puts the machine's back after it.
class SmallMemoryBudget : public CommandLineTest {
protected:
    void SetUp() override {
        CommandLineTest::SetUp();
        // 100 << 20 is 104,857,600 bytes, a budget of 100 MB.
        DevelopmentBudget::setBudgetBytes(int64_t(100) << 20);
    }
    void TearDown() override {
        // 0 puts the machine's own budget back so later tests are not limited. The base TearDown
        // runs last, mirroring SetUp.
        DevelopmentBudget::setBudgetBytes(0);
        CommandLineTest::TearDown();
    }
};

} // namespace

TEST(StoredEditLimits, TheBudgetRefusesOnlyWhatItCannotHold) {
    // Each case holds a picture size, a budget in MB and whether it must be refused.
    struct Case {
        int64_t width, height, budgetMegabytes;
        bool refused;
    };
    // 6000 x 4000 is 24,000,000 pixels: it fits in 4096 MB but not in 512 MB. 16384 x 16384 is
    // 268,435,456 pixels and is refused even in 4096 MB. A 1 x 1 picture fits in 1024 MB.
    for (const Case& c : {Case{6000, 4000, 4096, false}, Case{6000, 4000, 512, true}, Case{16384, 16384, 4096, true},
                          Case{1, 1, 1024, false}}) {
        // Shifting by 20 turns MB into bytes. The 64-bit field matters: 4096 << 20 is
        // 4,294,967,296, more than 32 bits hold.
        DevelopmentBudget::setBudgetBytes(c.budgetMegabytes << 20);
        // An empty string means the size is allowed; a refusal gives its reason in terms of MB of
        // memory.
        const std::string why = DevelopmentBudget::refusal(c.width, c.height);
        EXPECT_EQ(!why.empty(), c.refused) << c.width << " x " << c.height << " in " << c.budgetMegabytes << " MB";
        if (c.refused) EXPECT_NE(why.find("MB of memory"), std::string::npos) << why;
    }
    // 0 hands back the machine's own budget, which the next check relies on.
    DevelopmentBudget::setBudgetBytes(0);
    // The machine's own budget holds a camera's photograph.
    EXPECT_EQ(DevelopmentBudget::refusal(6000, 4000), "");
}

TEST_F(SmallMemoryBudget, AWholeDevelopmentOverTheBudgetIsAnErrorAndWritesNothing) {
    const std::string photo = work_.file("photo.png");
    const std::string bytes = makePng(48, 32, 120);
    putFile(photo, bytes);
    // Sharpening reads neighbours, so the photograph is developed whole.
    EXPECT_EQ(run({"-q", "--sharpen", "0.5", "--png", "-o", work_.file("out.png"), photo}), 1);
    // The refusal names the memory in MB, out.png is never written, and the photo stays as it was.
    EXPECT_NE(err_.str().find("MB of memory"), std::string::npos) << err_.str();
    EXPECT_FALSE(fs::exists(work_.file("out.png")));
    EXPECT_EQ(readFile(photo), bytes);
    // Band by band it stays within any budget.
    EXPECT_EQ(run({"-q", "--exposure", "0.5", "--png", "-o", work_.file("out.png"), photo}), 0) << err_.str();
}

TEST_F(SmallMemoryBudget, TheProgramsDevelopmentFailsCleanlyOverTheBudget) {
    LayerEngine engine;
    // The 48 x 32 negative is added without fitting, then developed with kGood's film, exposure
    // and crop under the 100 MB budget.
    engine.addNegativeWithoutFitting(decodeImage(makePng(48, 32, 120)));
    auto parsed = PrintParser::parseXMLFromData(kGood);
    ASSERT_TRUE(parsed && parsed->getPrint());
    Development::Options options;
    options.postProgress = false;
    Development development(engine, parsed->getPrint(), options);
    // developNow gives nullptr rather than a picture, and error() carries the memory refusal.
    EXPECT_EQ(development.developNow(), nullptr);
    EXPECT_NE(development.error().find("MB of memory"), std::string::npos) << development.error();
}

// ---- reopening a library photo --------------------------------------------------

namespace {

// The library at root() is built after Settings is reloaded, so each case starts from fresh
// settings.
class DamagedEditReopened : public PhotoLibraryTest, public ::testing::WithParamInterface<DamagedEdit> {
protected:
    void SetUp() override {
        PhotoLibraryTest::SetUp();
        Settings::reloadInstanceForTesting();
        library_ = std::make_shared<PhotoLibrary>(root());
    }
    void TearDown() override {
        // The library's worker is waited for before the library is released and the base fixture
        // tears down.
        library_->waitForWorker();
        library_.reset();
        PhotoLibraryTest::TearDown();
    }
    std::shared_ptr<PhotoLibrary> library_;
};

} // namespace

TEST_P(DamagedEditReopened, OpensTheUntouchedOriginalWithAReasonAndKeepsTheFiles) {
    // A photo modified earlier: the untouched original and the stored edit
    // beside it in the originals folder, the stored edit then damaged.
    const std::string original = makeJpeg(40, 30, 200);
    // Two different pictures let the test tell the original from the rendered photo.
    const std::string rendered = makeJpeg(40, 30, 20);
    putFile(at("IMG_1.jpg"), rendered);
    putFile(at(".halvane-originals/IMG_1.jpg"), original);
    // Only the inner edit is damaged; the sidecar wraps it with the current format identifier and
    // version.
    const std::string sidecar =
        AdjustmentSidecar::serialize({kPrintFormatIdentifier, kPrintFormatVersion, GetParam().xml});
    putFile(at(".halvane-originals/IMG_1.jpg.halvane.xml"), sidecar);

    auto asset = library_->fetchAsset("IMG_1.jpg");
    ASSERT_TRUE(asset);
    std::optional<ReopenedPhoto> reopened;
    // reopen answers through the callback, and runEventsUntil runs this thread's event loop until
    // the answer has arrived.
    PrintReopener::reopen(library_, *asset, CancelToken(), [&](ReopenedPhoto r) { reopened = std::move(r); });
    ASSERT_TRUE(runEventsUntil([&] { return reopened.has_value(); }));
    // No edit is applied and printError carries the case's reason, yet a picture is still opened.
    EXPECT_FALSE(reopened->print);
    EXPECT_NE(reopened->printError.find(GetParam().reason), std::string::npos) << reopened->printError;
    ASSERT_TRUE(reopened->picture) << reopened->error;
    auto expected = decodeImage(original);
    EXPECT_EQ(reopened->picture->width(), expected->width());
    // The pixels match the decoded original byte for byte, so it is the untouched original that
    // opens, not the rendered photo.
    EXPECT_TRUE(std::equal(expected->data(), expected->data() + expected->byteCount(), reopened->picture->data()));
    // The rendered photo, the original and the sidecar all stay byte for byte as they were.
    EXPECT_EQ(readFile(at("IMG_1.jpg")), rendered);
    EXPECT_EQ(readFile(at(".halvane-originals/IMG_1.jpg")), original);
    EXPECT_EQ(readFile(at(".halvane-originals/IMG_1.jpg.halvane.xml")), sidecar);
}

INSTANTIATE_TEST_SUITE_P(Hostile, DamagedEditReopened, ::testing::ValuesIn(damagedEdits()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- one cube and one grain per film and size -------------------------------------

TEST(StoredEditLimits, LayersOfTheSameFilmAndSizeShareOneCubeAndOneGrain) {
    // The LUTs and grain are read from the build's resource folder, which is cleared again at the
    // end.
    Paths::setResourceFolder(HALVANE_RESOURCE_DIR);
    // Reads the filter's inputCubeData; a null filter or a value of another type gives nullptr.
    auto cubeOf = [](const CIFilterRef& filter) {
        const auto value = filter ? filter->valueForKey("inputCubeData") : CIFilter::Value{};
        const auto* cube = std::get_if<CIFloatData>(&value);
        return cube ? *cube : nullptr;
    };
    // Films alternating, as a hostile edit stacks them: each film's cube is
    // made once while its layers hold it.
    CIFilterRef first = FilmLook::filterWithLUT("lut_1", 64);
    CIFilterRef second = FilmLook::filterWithLUT("lut_2", 64);
    ASSERT_TRUE(cubeOf(first) && cubeOf(second));
    EXPECT_NE(cubeOf(first), cubeOf(second));
    EXPECT_EQ(cubeOf(FilmLook::filterWithLUT("lut_1", 64)), cubeOf(first));
    EXPECT_EQ(cubeOf(FilmLook::filterWithLUT("lut_2", 64)), cubeOf(second));

    // The same arguments give back the same grain bitmap. Changing the third argument (400 to 800)
    // or the width (300 to 301) gives a different one.
    BitmapRef grain = Util::createGrainImageWithSize(300, 200, 400, 1.0);
    ASSERT_TRUE(grain);
    EXPECT_EQ(Util::createGrainImageWithSize(300, 200, 400, 1.0), grain);
    EXPECT_NE(Util::createGrainImageWithSize(300, 200, 800, 1.0), grain);
    EXPECT_NE(Util::createGrainImageWithSize(301, 200, 400, 1.0), grain);
    Paths::setResourceFolder("");
}
