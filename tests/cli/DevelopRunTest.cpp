// The command-line darkroom end to end, on small pictures and the shipped films.
#include <cmath>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "app/develop/DevelopRun.h"
#include "foundation/Settings.h"
#include "layers/DarkroomLayer.h"
#include "platform/Paths.h"
#include "platform/image/HeifCodec.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/PngCodec.h"
#include "print/PrintParser.h"
#include "DevelopFixture.h"
#include "support/TestSupport.h"

using namespace halvane;
namespace fs = std::filesystem;

namespace {

// A 160 by 120 gradient: red x*255/159 reaches 255 at x=159 and green reaches 255 at y=119. Blue
// (x+y)%256 wraps near the far corner, where 159+119=278 gives 22.
class DevelopRunTest : public clitest::DevelopFixture {
protected:
    void SetUp() override {
        DevelopFixture::SetUp();
        auto picture = Bitmap::createUninitialized(160, 120);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x) {
                uint8_t* p = picture->pixel(x, y);
                p[0] = uint8_t(x * 255 / 159);
                p[1] = uint8_t(y * 255 / 119);
                p[2] = uint8_t((x + y) % 256);
                p[3] = 255;
            }
        writePhoto(*picture);
    }
};

// Equal only when both sizes match and every byte is the same.
bool samePixels(const Bitmap& a, const Bitmap& b) {
    return a.width() == b.width() && a.height() == b.height() &&
           std::equal(a.data(), a.data() + a.byteCount(), b.data());
}

} // namespace

// With no layers the output is byte-identical to the input. Film 0 without grain may differ by at
// most 1 in any channel, checked as the largest absolute difference over all bytes.
TEST_F(DevelopRunTest, EmptyStackAndTheOriginalFilmWithoutGrainLeaveThePhotographUnchanged) {
    ASSERT_EQ(run({"--png", "-o", work_.file("a.png"), photo_}), 0) << err_.str();
    ASSERT_EQ(run({"--film", "0", "--no-grain", "--png", "-o", work_.file("b.png"), photo_}), 0) << err_.str();
    auto in = decodeImageFile(photo_);
    EXPECT_TRUE(samePixels(*in, *decodeImageFile(work_.file("a.png"))));
    auto b = decodeImageFile(work_.file("b.png"));
    ASSERT_TRUE(b);
    int worst = 0;
    for (size_t i = 0; i < in->byteCount(); ++i) worst = std::max(worst, std::abs(in->data()[i] - b->data()[i]));
    EXPECT_LE(worst, 1);
}

TEST_F(DevelopRunTest, CropSizesTheOutputAndTheSavedEditReopens) {
    std::string print = work_.file("edit.xml");
    ASSERT_EQ(run({"--film", "Tri-X", "--exposure", "0.3", "--crop", "0.25,0.1,0.5,0.5", "--save-print", print,
                   "--png", "-o", work_.file("c.png"), photo_}),
              0)
        << err_.str();
    auto out = decodeImageFile(work_.file("c.png"));
    ASSERT_TRUE(out);
    // The crop 0.25,0.1,0.5,0.5 of 160x120 keeps half of each side: 80x60.
    EXPECT_EQ(out->width(), 80);
    EXPECT_EQ(out->height(), 60);
    auto parsed = PrintParser::parseXMLFromData(test::readFile(print))->getPrint();
    ASSERT_TRUE(parsed);
    std::vector<int> codes;
    for (const auto& r : parsed->getLayerInformationArray()) codes.push_back(r->getInt("layertype"));
    // The saved edit lists the crop first, then the film and the exposure, even though the crop
    // was given last.
    EXPECT_EQ(codes, (std::vector<int>{kLayerCrop, kLayerFilm, kLayerExposure}));

    // The stored edit develops the same picture again.
    ASSERT_EQ(run({"--print", print, "--png", "-o", work_.file("d.png"), photo_}), 0) << err_.str();
    auto again = decodeImageFile(work_.file("d.png"));
    ASSERT_TRUE(again);
    EXPECT_TRUE(samePixels(*again, *out));

    // A hidden layer in a stored edit is not developed: the exposure hidden
    // gives the film and crop alone.
    std::string hidden = test::readFile(print);
    const std::string visible = "<visible value=\"1.000000\" />";
    // rfind takes the last visible element, which is the exposure's because it is the last record
    // saved. Setting it to 0 hides only that layer.
    const size_t exposure = hidden.rfind(visible);
    ASSERT_NE(exposure, std::string::npos);
    hidden.replace(exposure, visible.size(), "<visible value=\"0.000000\" />");
    test::writeFile(work_.file("hidden.xml"), hidden);
    ASSERT_EQ(run({"--print", work_.file("hidden.xml"), "--png", "-o", work_.file("e.png"), photo_}), 0) << err_.str();
    ASSERT_EQ(run({"--film", "Tri-X", "--crop", "0.25,0.1,0.5,0.5", "--png", "-o", work_.file("f.png"), photo_}), 0)
        << err_.str();
    auto withHidden = decodeImageFile(work_.file("e.png"));
    auto without = decodeImageFile(work_.file("f.png"));
    ASSERT_TRUE(withHidden && without);
    EXPECT_TRUE(samePixels(*withHidden, *without));
    // Still unlike the first output, so the hidden exposure really was left out.
    EXPECT_FALSE(samePixels(*withHidden, *out));
}

TEST_F(DevelopRunTest, SeveralInputsGoToAFolderAndAFailureDoesNotStopTheRest) {
    // A .jpg file that cannot be decoded, placed between two good inputs.
    std::string broken = work_.file("broken.jpg");
    test::writeFile(broken, "\xFF\xD8\xFF\xE0 not really a picture");
    fs::copy_file(photo_, work_.file("second.png"));
    std::string folder = work_.file("out");
    // With several inputs -o names a folder, and each output keeps its input's stem with the
    // extension --jpeg chooses. One failure makes the exit code 1, but the inputs after it are
    // still developed.
    EXPECT_EQ(run({"--film", "1", "--jpeg", "0.8", "-o", folder, photo_, broken, work_.file("second.png")}), 1);
    EXPECT_TRUE(fs::exists(folder + "/photo.jpg"));
    EXPECT_TRUE(fs::exists(folder + "/second.jpg"));
    EXPECT_FALSE(fs::exists(folder + "/broken.jpg"));
    EXPECT_NE(err_.str().find("broken.jpg: "), std::string::npos);
    EXPECT_EQ(sniffImageFormat(test::readFile(folder + "/photo.jpg")), ImageFormat::Jpeg);
}

TEST_F(DevelopRunTest, InputsAreNotOverwrittenAndFailedWritesLeaveNothing) {
    std::string before = test::readFile(photo_);
    fs::copy_file(photo_, work_.file("other.png"));
    // Developing a folder into itself would replace the inputs.
    EXPECT_EQ(run({"--png", "-o", work_.path(), photo_, work_.file("other.png")}), 1);
    EXPECT_EQ(test::readFile(photo_), before);
    EXPECT_NE(err_.str().find("would overwrite the input"), std::string::npos);

    // An output inside a missing folder fails that file without leftovers.
    EXPECT_EQ(run({"--png", "-o", work_.file("missing/x.png"), photo_}), 1);
    // The failed write leaves no folder behind.
    EXPECT_FALSE(fs::exists(work_.file("missing")));
}

TEST_F(DevelopRunTest, ExportsLookupsForOtherPrograms) {
    // Film 0 exported as a Hald picture 512 wide: level 8 gives 8^3 = 512 pixels a side and 64
    // steps per channel. The last pixel, 262143, holds 63 in all three channels, that is 255.
    ASSERT_EQ(run({"--export-lut", "0", work_.file("identity.png")}), 0) << err_.str();
    auto hald = decodeImageFile(work_.file("identity.png"));
    ASSERT_TRUE(hald);
    ASSERT_EQ(hald->width(), 512);
    // Hald level 8: pixel i holds red i % 64, green (i / 64) % 64, blue i / 4096 (x 255/63).
    for (int i : {0, 1, 63, 64, 4095, 4096, 262143}) {
        const uint8_t* p = hald->pixel(i % 512, i / 512);
        EXPECT_EQ(p[0], std::lround((i % 64) * 255.0 / 63));
        EXPECT_EQ(p[1], std::lround((i / 64 % 64) * 255.0 / 63));
        EXPECT_EQ(p[2], std::lround((i / 4096) * 255.0 / 63));
    }
    ASSERT_EQ(run({"--export-lut", "Tri-X", work_.file("trix.cube")}), 0) << err_.str();
    std::string cube = test::readFile(work_.file("trix.cube"));
    EXPECT_NE(cube.find("LUT_3D_SIZE 64"), std::string::npos);
    // Four header lines, then one line per entry: 64^3 = 262144.
    EXPECT_EQ(std::count(cube.begin(), cube.end(), '\n'), 4 + 64 * 64 * 64);
    // An export name with an unknown extension, like an unknown film, exits with 2.
    EXPECT_EQ(run({"--export-lut", "1", work_.file("x.txt")}), 2);
    EXPECT_EQ(run({"--film", "no such film", "-o", work_.file("y.png"), photo_}), 2);
}

TEST_F(DevelopRunTest, TheOutputNameChoosesTheFormatAndAnyReadableInputWorks) {
    // A WebP input developed into each format its name asks for.
    auto picture = decodeImageFile(photo_);
    ASSERT_TRUE(picture);
    const std::string webp = work_.file("photo.webp");
    test::writeFile(webp, *encodeImage(*picture, ImageFormat::Webp, 0.95));
    for (const char* name : {"out.jpg", "out.PNG", "out.webp", "out.heic"}) {
        // HEIC is skipped where it cannot be encoded. "out.PNG" checks that an upper-case
        // extension still chooses PNG.
        if (imageFormatForName(name) == ImageFormat::Heif && !canEncodeHeif()) continue;
        ASSERT_EQ(run({"--film", "1", "-o", work_.file(name), webp}), 0) << name << ": " << err_.str();
        const std::string bytes = test::readFile(work_.file(name));
        EXPECT_EQ(sniffImageFormat(bytes), imageFormatForName(name)) << name;
        auto developed = decodeImage(bytes);
        ASSERT_TRUE(developed) << name;
        // Developing keeps the width of the 160 pixel photograph.
        EXPECT_EQ(developed->width(), 160) << name;
    }
}

// The stored inset height must not move or size the date stamp: stamps with inset 0 and 200 must
// match, and the stamped output must differ from an unstamped one.
TEST_F(DevelopRunTest, DateStampUsesTheDefaultWindowNotTheStoredInset) {
    ASSERT_EQ(run({"--png", "-o", work_.file("plain.png"), photo_}), 0) << err_.str();
    std::vector<BitmapRef> stamped;
    for (double inset : {0.0, 200.0}) {
        Settings::getInstance().setInsetHeight(inset);
        const std::string out = work_.file("stamped" + std::to_string(int(inset)) + ".png");
        ASSERT_EQ(run({"--date", "--png", "-o", out, photo_}), 0) << err_.str();
        stamped.push_back(decodeImageFile(out));
        ASSERT_TRUE(stamped.back());
    }
    auto plain = decodeImageFile(work_.file("plain.png"));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(samePixels(*plain, *stamped[0])) << "the date was stamped";
    EXPECT_TRUE(samePixels(*stamped[0], *stamped[1])) << "the stored inset moved or sized the stamp";
}
