// Development band by band against the layer-by-layer development, on the
// shipped films and textures.
#include <filesystem>
#include <mutex>

#include <gtest/gtest.h>

#include "film/FilmEngine.h"
#include "film/FilmLook.h"
#include "foundation/DarkroomGeometry.h"
#include "foundation/Settings.h"
#include "layers/DarkroomCropLayer.h"
#include "layers/DarkroomTextureLayer.h"
#include "layers/LayerEngine.h"
#include "platform/Paths.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/ImageMetadata.h"
#include "platform/image/JpegCodec.h"
#include "platform/image/PngCodec.h"
#include "print/BandChain.h"
#include "print/DateStamp.h"
#include "print/Development.h"
#include "print/StreamingDevelopment.h"
#include "PrintFixtures.h"
#include "support/TestSupport.h"

using namespace halvane;

namespace {

using namespace printtest;

// Equal only when both sizes match and every byte of the pixel buffers agrees.
bool samePixels(const Bitmap& a, const Bitmap& b) {
    return a.width() == b.width() && a.height() == b.height() &&
           std::equal(a.data(), a.data() + a.byteCount(), b.data());
}

// The text every date stamp gets, whatever the photograph's own date.
const std::string kDate = "'24 05 17";

class StreamingDevelopmentTest : public test::IsolatedHomeTest {
protected:
    void SetUp() override {
        IsolatedHomeTest::SetUp();
        Settings::reloadInstanceForTesting();
        // Develops with the shipped films and textures.
        Paths::setResourceFolder(HALVANE_RESOURCE_DIR);
        FilmEngine::getInstance().loadAndInitAllFilms();
        FilmLook::setGrainEnabled(true);
    }
    void TearDown() override {
        // Grain is turned back on, leaving it on for whatever runs next.
        FilmLook::setGrainEnabled(true);
        Paths::setResourceFolder("");
        IsolatedHomeTest::TearDown();
    }

    // The photograph as a file: a JPEG carrying a date and an orientation, or a PNG.
    std::string writePhoto(const std::string& name, int width, int height, int orientation = 1) {
        // Every photo gets the same gradient, EXIF orientation and original date. The file's
        // extension picks lossless PNG or JPEG at 0.9, so a JPEG's pixels differ from the gradient
        // and comparisons decode the file again.
        BitmapRef photo = makePhoto(width, height);
        auto metadata = std::make_shared<ImageMetadata>();
        metadata->exif = makeExif(orientation, "2021:06:30 12:00:00");
        photo->setMetadata(metadata);
        const std::string path = work_.file(name);
        if (imageFormatForName(name) == ImageFormat::Png) test::writeFile(path, *encodePng(*photo));
        else test::writeFile(path, *encodeJpeg(*photo, 0.9));
        return path;
    }

    // What halvane-develop made before bands: the photograph decoded whole,
    // developed layer by layer, stamped.
    BitmapRef developWhole(const PrintRef& print, const BitmapRef& photo) {
        LayerEngine engine;
        engine.setDisplayFitBox(DarkroomGeometry::defaultWindow().displayFitBox());
        engine.addNegativeWithoutFitting(photo);
        Development::Options options;
        // The photograph's metadata goes into the options and, later, onto the stamped copy.
        options.metadata = photo->metadata();
        options.restoreEngine = false;
        options.postProgress = false;
        Development development(engine, print, options);
        BitmapRef developed = development.developNow();
        // Stamped only when the print has a date layer, at the place the default window gives a
        // picture of this size. If stamping gives nothing, the unstamped picture is kept.
        if (developed && Development::printHasDateLayer(*print)) {
            const DarkroomViewGeometry view = DarkroomViewGeometry::forPicture(
                developed->width(), developed->height(), DarkroomGeometry::defaultWindow());
            if (BitmapRef stamped = DateStamp::stampDate(developed, kDate, view)) {
                stamped->setMetadata(options.metadata);
                developed = stamped;
            }
        }
        return developed;
    }

    // Band height defaults to 16 rows. The date callback records each photo's original date, or
    // empty text without metadata, and always returns kDate. The whole-development callback counts
    // each fallback and develops the way developWhole does.
    StreamingDevelopment::Options options(const PrintRef& print, int bandRows = 16) {
        StreamingDevelopment::Options o;
        o.bandRows = bandRows;
        o.dateText = [this](const ImageMetadata* metadata, const std::string&) {
            datesSeen_.push_back(metadata ? metadata->dateTimeOriginal : "");
            return kDate;
        };
        o.developWhole = [this, print](const BitmapRef& photo, const std::string&, std::string*) {
            ++wholeDevelopments_;
            return developWhole(print, photo);
        };
        return o;
    }

    std::vector<StreamingDevelopment::Outcome> run(const PrintRef& print, std::vector<StreamingDevelopment::Photo> photos,
                                                   StreamingDevelopment::Options o) {
        // Outcomes land at their photo's index under a mutex, so the callback may come from any
        // thread.
        std::vector<StreamingDevelopment::Outcome> outcomes(photos.size());
        std::vector<size_t> order;
        std::mutex mutex;
        StreamingDevelopment development(print, std::move(o));
        development.run(photos, [&](size_t index, const StreamingDevelopment::Outcome& outcome) {
            std::lock_guard<std::mutex> lock(mutex);
            outcomes[index] = outcome;
            order.push_back(index);
        });
        // Reports must arrive in photo order.
        for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i) << "reported out of order";
        return outcomes;
    }

    // Folder for one test's photographs and outputs.
    test::TempDir work_;
    // Each original date the date callback saw, in call order.
    std::vector<std::string> datesSeen_;
    // Times development fell back to the whole picture; a test resets it when it counts per case.
    int wholeDevelopments_ = 0;
};

struct Case {
    const char* name;
    std::vector<LayerRequest> layers;
    std::optional<CropRequest> crop;
};

// Every layer kind alone, then together with a crop and the date.
const std::vector<Case> kCases = {
    {"film", {{kLayerFilm, "1", {}}}, {}},
    {"black and white film", {{kLayerFilm, "81", {}}}, {}},
    {"exposure", {{kLayerExposure, "", 0.7}}, {}},
    {"contrast", {{kLayerContrast, "", 1.4}}, {}},
    {"vibrance", {{kLayerVibrance, "", 60}}, {}},
    {"saturation", {{kLayerSaturation, "", 0.4}}, {}},
    {"temperature", {{kLayerTemperature, "", 4200}}, {}},
    {"tint", {{kLayerTint, "", 35}}, {}},
    {"highlight", {{kLayerHighlight, "", 0.3}}, {}},
    {"shadow", {{kLayerShadow, "", 0.6}}, {}},
    {"vignette", {{kLayerVignette, "", 1.5}}, {}},
    {"light leak", {{kLayerLightLeak, "3", 0.7}}, {}},
    {"dust", {{kLayerDust, "2", 0.8}}, {}},
    {"bokeh", {{kLayerBokeh, "5", 0.6}}, {}},
    {"date", {{kLayerDate, "", {}}}, {}},
    {"crop", {}, CropRequest{0.13, 0.21, 0.61, 0.55, 0.0}},
    // Halation reads rows around each band: the bands take them in.
    {"halation", {{kLayerFilm, "1", {}}, {kLayerHalation, "", 0.8}, {kLayerExposure, "", 0.3}}, {}},
    {"cropped halation", {{kLayerHalation, "", 1.0}, {kLayerVignette, "", 1.2}}, CropRequest{0.1, 0.05, 0.8, 0.9, 0.0}},
    {"everything",
     {{kLayerFilm, "1", {}},
      {kLayerLightLeak, "3", 0.7},
      {kLayerDust, "2", 1.0},
      {kLayerExposure, "", 0.3},
      {kLayerContrast, "", 1.2},
      {kLayerVignette, "", 1.0},
      {kLayerDate, "", {}}},
     CropRequest{0.05, 0.1, 0.9, 0.8, 0.0}},
};

} // namespace

// Every case must be able to go by bands, and must do so from both a JPEG and a PNG. The empty
// output path means the picture comes back in the outcome. The expected picture is developed from
// the same decoded file, so JPEG loss is the same on both sides. No case may fall back to a whole
// development.
TEST_F(StreamingDevelopmentTest, BandsGiveTheWholeDevelopmentsPixelsForEveryLayerKind) {
    // An odd size: bands of 24 rows (the tile height here is 12) end in a short one.
    const std::string jpeg = writePhoto("photo.jpg", 341, 229);
    const std::string png = writePhoto("photo.png", 341, 229);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PrintRef print = makePrint(c.layers, c.crop);
        ASSERT_TRUE(StreamingDevelopment::whyNotByBands(*print).empty());
        for (const std::string& input : {jpeg, png}) {
            SCOPED_TRACE(input);
            auto outcomes = run(print, {{input, "", ImageFormat::Png, 0.9}}, options(print));
            ASSERT_TRUE(outcomes[0].ok) << outcomes[0].error;
            EXPECT_TRUE(outcomes[0].byBands);
            BitmapRef expected = developWhole(print, decodeImageFile(input));
            ASSERT_TRUE(expected && outcomes[0].picture);
            EXPECT_TRUE(samePixels(*outcomes[0].picture, *expected));
        }
    }
    EXPECT_EQ(wholeDevelopments_, 0);
}

// Sharpen and the straightened crop must fall back to exactly one whole development. A photograph
// with EXIF orientation 6 still goes by bands. All three must give the same pixels as the whole
// development.
TEST_F(StreamingDevelopmentTest, NeighbourhoodLayersAndTurnedPhotographsStillGiveTheWholeDevelopmentsPixels) {
    struct Other {
        const char* name;
        std::vector<LayerRequest> layers;
        std::optional<CropRequest> crop;
        int orientation;
        bool byBands;
    };
    const std::vector<Other> others = {
        {"sharpen", {{kLayerFilm, "1", {}}, {kLayerSharpen, "", 0.8}}, {}, 1, false},
        {"straightened crop", {{kLayerFilm, "1", {}}}, CropRequest{0.1, 0.1, 0.8, 0.8, 0.05}, 1, false},
        {"turned photograph", {{kLayerFilm, "1", {}}, {kLayerDate, "", {}}}, CropRequest{0.1, 0.2, 0.5, 0.6, 0.0}, 6,
         true},
    };
    for (const Other& o : others) {
        SCOPED_TRACE(o.name);
        PrintRef print = makePrint(o.layers, o.crop);
        EXPECT_EQ(StreamingDevelopment::whyNotByBands(*print).empty(), o.byBands);
        const std::string input = writePhoto(std::string(o.name) + ".jpg", 200, 150, o.orientation);
        // Reset for each case, so the count below belongs to this case alone.
        wholeDevelopments_ = 0;
        auto outcomes = run(print, {{input, "", ImageFormat::Png, 0.9}}, options(print));
        ASSERT_TRUE(outcomes[0].ok) << outcomes[0].error;
        EXPECT_EQ(outcomes[0].byBands, o.byBands);
        EXPECT_EQ(wholeDevelopments_, o.byBands ? 0 : 1);
        BitmapRef expected = developWhole(print, decodeImageFile(input));
        ASSERT_TRUE(expected);
        EXPECT_TRUE(samePixels(*outcomes[0].picture, *expected));
    }
}

// With 64-row bands and JPEG output at 0.85, the written file must equal, byte for byte, the whole
// development encoded at the same quality. The date callback must see the EXIF date once, and the
// output keeps the width and the original date.
TEST_F(StreamingDevelopmentTest, JpegFilesCarryTheMetadataAndTheDateAndEqualAWholeEncode) {
    PrintRef print = makePrint({{kLayerFilm, "1", {}}, {kLayerDate, "", {}}}, CropRequest{0.2, 0.1, 0.7, 0.6, 0.0});
    const std::string input = writePhoto("dated.jpg", 300, 200);
    const std::string output = work_.file("out.jpg");
    auto outcomes = run(print, {{input, output, ImageFormat::Jpeg, 0.85}}, options(print, 64));
    ASSERT_TRUE(outcomes[0].ok) << outcomes[0].error;
    EXPECT_EQ(datesSeen_, std::vector<std::string>{"2021:06:30 12:00:00"});

    BitmapRef expected = developWhole(print, decodeImageFile(input));
    ASSERT_TRUE(expected);
    EXPECT_EQ(test::readFile(output), *encodeJpeg(*expected, 0.85)) << "the same file as a whole development's";
    auto info = readImageInfoFile(output);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, expected->width());
    EXPECT_EQ(info->metadata->dateTimeOriginal, "2021:06:30 12:00:00");
}

// Each rectangle is opened fresh, read as 5 rows and then the rest, and one more row must fail.
// Every row must equal the whole decode from (x, y + row). The last rectangle ends on the right
// and bottom edges: 150 + 31 = 181 and 100 + 31 = 131.
TEST_F(StreamingDevelopmentTest, ACropDecodesOnlyTheRowsAndColumnsItKeeps) {
    // The rectangle decoded by rows is the one a whole decode holds, for
    // rectangles on and off the file's 16-pixel blocks.
    const std::string input = writePhoto("blocks.jpg", 181, 131);
    BitmapRef whole = decodeImageFile(input);
    ASSERT_TRUE(whole);
    struct Rect {
        int x, y, w, h;
    };
    for (Rect r : {Rect{0, 0, 181, 131}, Rect{16, 32, 64, 48}, Rect{17, 33, 101, 57}, Rect{150, 100, 31, 31}}) {
        SCOPED_TRACE(std::to_string(r.x) + "," + std::to_string(r.y));
        JpegRowReader reader;
        std::string reason;
        ASSERT_TRUE(reader.openFile(input, 0, &reason)) << reason;
        ASSERT_TRUE(reader.start(r.x, r.y, r.w, r.h, &reason)) << reason;
        auto rows = Bitmap::createUninitialized(r.w, r.h);
        ASSERT_TRUE(reader.read(rows->data(), rows->rowBytes(), 5, &reason)) << reason;
        // The second read continues at row 5 of the same rectangle.
        ASSERT_TRUE(reader.read(rows->row(5), rows->rowBytes(), r.h - 5, &reason)) << reason;
        EXPECT_FALSE(reader.read(rows->data(), rows->rowBytes(), 1, &reason)) << "past the rectangle";
        for (int y = 0; y < r.h; ++y)
            ASSERT_TRUE(std::equal(rows->row(y), rows->row(y) + rows->rowBytes(), whole->pixel(r.x, r.y + y)))
                << "row " << y;
    }
}

// The photos end up as p0, broken, p1, cut, p2, p3.png. Broken goes in at 1, p3.png at the end and
// cut at 3, so indices 1 and 3 fail and index 5 is the PNG.
TEST_F(StreamingDevelopmentTest, ABatchDecodesEachTextureOnceAndGoesOnPastAFailure) {
    PrintRef print = makePrint({{kLayerFilm, "1", {}}, {kLayerDust, "4", 0.9}});
    // Forgets cached textures first, so the one decode counted is the batch's, shared by all its
    // photos.
    DarkroomTextureLayer::forgetCachedTextures();
    const int64_t before = DarkroomTextureLayer::textureDecodeCount();
    std::vector<StreamingDevelopment::Photo> photos;
    for (const char* name : {"p0", "p1", "p2"})
        photos.push_back({writePhoto(std::string(name) += ".jpg", 160, 120), work_.file(std::string(name) += "-out.jpg"),
                          ImageFormat::Jpeg, 0.9});
    // Starts like a JPEG, then stops being one.
    test::writeFile(work_.file("broken.jpg"), "\xFF\xD8\xFF\xE0 not really a picture");
    photos.insert(photos.begin() + 1, {work_.file("broken.jpg"), work_.file("broken-out.jpg"), ImageFormat::Jpeg, 0.9});
    photos.push_back({writePhoto("p3.png", 160, 120), work_.file("o3.png"), ImageFormat::Png, 0.9});
    // Cut off halfway: it fails once its bands run out, and leaves no file.
    const std::string whole = test::readFile(photos[0].input);
    // The first half of p0's bytes.
    test::writeFile(work_.file("cut.jpg"), whole.substr(0, whole.size() / 2));
    photos.insert(photos.begin() + 3, {work_.file("cut.jpg"), work_.file("cut-out.jpg"), ImageFormat::Jpeg, 0.9});

    auto outcomes = run(print, photos, options(print));
    EXPECT_EQ(DarkroomTextureLayer::textureDecodeCount() - before, 1);
    for (size_t i = 0; i < photos.size(); ++i) {
        SCOPED_TRACE(photos[i].input);
        const bool broken = i == 1 || i == 3;
        EXPECT_EQ(outcomes[i].ok, !broken) << outcomes[i].error;
        // A failed photo leaves its output empty or missing; every other photo is written.
        EXPECT_EQ(test::readFile(photos[i].output).empty(), broken);
        if (broken) continue;
        auto written = decodeImageFile(photos[i].output);
        ASSERT_TRUE(written);
        EXPECT_EQ(written->width(), 160);
    }
    EXPECT_FALSE(outcomes[1].error.empty());
    // The cut file's error must mention truncated.
    EXPECT_NE(outcomes[3].error.find("truncated"), std::string::npos) << outcomes[3].error;
    // No name in the folder may contain .tmp-, after successes and failures alike.
    for (const auto& entry : std::filesystem::directory_iterator(work_.path()))
        EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << "a temporary file was left";
    // The lossless one is exactly the whole development.
    BitmapRef expected = developWhole(print, decodeImageFile(photos[5].input));
    EXPECT_TRUE(samePixels(*decodeImageFile(photos[5].output), *expected));
}

// Each way of splitting the work is run with bands of 1, 40 and 1000 rows, the last taller than
// the 190-row photograph, and with two bands in flight. Every run must give the whole
// development's pixels.
TEST_F(StreamingDevelopmentTest, SplitsAndBandHeightsGiveTheSamePicture) {
    PrintRef print = makePrint({{kLayerFilm, "1", {}}, {kLayerLightLeak, "3", 0.7}, {kLayerVignette, "", 1.0}});
    const std::string input = writePhoto("split.jpg", 257, 190);
    BitmapRef expected = developWhole(print, decodeImageFile(input));
    using Split = StreamingDevelopment::Split;
    for (Split split : {Split::Shared, Split::WithDecode, Split::WithEncode})
        for (int rows : {1, 40, 1000}) {
            SCOPED_TRACE(std::to_string(int(split)) + " " + std::to_string(rows));
            auto o = options(print, rows);
            o.split = split;
            o.bandsInFlight = 2;
            auto outcomes = run(print, {{input, "", ImageFormat::Png, 0.9}}, o);
            ASSERT_TRUE(outcomes[0].ok) << outcomes[0].error;
            EXPECT_TRUE(samePixels(*outcomes[0].picture, *expected));
        }
}
