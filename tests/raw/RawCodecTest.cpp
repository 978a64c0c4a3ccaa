// Raw photographs through the codec: DNG files made here from a known
// picture, developed back and compared with it.
#include <cmath>

#include <gtest/gtest.h>

#include "platform/image/ImageCodec.h"
#include "platform/image/Orientation.h"
#include "platform/image/RawCodec.h"
#include "platform/image/Resample.h"
#include "raw/DngWriter.h"
#include "support/TestSupport.h"

namespace halvane::test {
namespace {

// Even sizes as makeDng needs, and not square, so turned orientations show up as swapped
// dimensions.
constexpr int kWidth = 96;
constexpr int kHeight = 64;

std::string dngOf(const DngOptions& options = {}) { return makeDng(*knownPicture(kWidth, kHeight), options); }

// Content sniffing and names are checked separately: the made DNG must be recognised from its
// bytes, and the raw extensions from the name in either case.
TEST(RawCodec, RawFilesAreKnownByContentAndName) {
    const std::string dng = dngOf();
    EXPECT_EQ(sniffImageFormat(dng), ImageFormat::Raw);
    for (const char* name : {"a.dng", "B.CR2", "c.cr3", "d.nef", "e.ARW", "f.orf", "g.rw2", "h.raf", "i.pef"})
        EXPECT_EQ(imageFormatForName(name), ImageFormat::Raw) << name;
    EXPECT_EQ(imageFormatForName("notes.txt"), ImageFormat::Unknown);
    EXPECT_TRUE(decodesReduced(ImageFormat::Raw));

    std::string reason;
    // Raw is a read-only format, so encoding must fail and say why.
    EXPECT_FALSE(encodeImage(*knownPicture(8, 8), ImageFormat::Raw, 0.9, &reason));
    EXPECT_NE(reason.find("never written"), std::string::npos) << reason;
}

struct OrientationCase {
    int orientation;
    // The size after turning, which the development must have.
    int width, height; // upright
};

class RawOrientation : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(RawOrientation, TheDevelopmentIsTheKnownPictureTurnedAsTheFileSays) {
    const OrientationCase c = GetParam();
    DngOptions options;
    options.orientation = c.orientation;
    options.dateTimeOriginal = "2021:06:05 14:30:00";
    const std::string dng = dngOf(options);

    std::string reason;
    // The header alone must give the stored size, the orientation code and the date, while
    // uprightWidth swaps the sides for the turned codes.
    auto info = readImageInfo(dng, &reason);
    ASSERT_TRUE(info) << reason;
    EXPECT_EQ(info->format, ImageFormat::Raw);
    EXPECT_EQ(info->width, kWidth);
    EXPECT_EQ(info->height, kHeight);
    EXPECT_EQ(info->orientation, c.orientation);
    EXPECT_EQ(info->uprightWidth(), c.width);
    ASSERT_TRUE(info->metadata);
    EXPECT_EQ(info->metadata->dateTimeOriginal, "2021:06:05 14:30:00");

    BitmapRef picture = decodeImage(dng, &reason);
    ASSERT_TRUE(picture) << reason;
    EXPECT_EQ(picture->width(), c.width);
    EXPECT_EQ(picture->height(), c.height);
    // The expectation is the known picture turned the same way; a mean error under 4 of 255 leaves
    // room for what the mosaic loses.
    BitmapRef expected = applyOrientation(*knownPicture(kWidth, kHeight), c.orientation);
    EXPECT_LT(meanDifference(*picture, *expected), 4.0);
    // The metadata goes on with the picture: camera, date, how it was stored.
    ASSERT_TRUE(picture->metadata());
    EXPECT_EQ(picture->metadata()->orientation, c.orientation);
    EXPECT_EQ(picture->metadata()->dateTimeOriginal, "2021:06:05 14:30:00");

    // Stored as is when asked.
    DecodeOptions stored;
    // With turning off, the development must match the picture as stored in the mosaic.
    stored.applyOrientation = false;
    BitmapRef unturned = decodeImage(dng, stored, &reason);
    ASSERT_TRUE(unturned) << reason;
    EXPECT_LT(meanDifference(*unturned, *knownPicture(kWidth, kHeight)), 4.0);
}

// Codes 1 and 3 keep the stored size, while 6 and 8 swap width and height.
INSTANTIATE_TEST_SUITE_P(Codes, RawOrientation,
                         ::testing::Values(OrientationCase{1, kWidth, kHeight}, OrientationCase{3, kWidth, kHeight},
                                           OrientationCase{6, kHeight, kWidth}, OrientationCase{8, kHeight, kWidth}));

TEST(RawCodec, TheCamerasWhiteBalanceIsApplied) {
    // A sensor that answers grey with half the red and 0.8 of the blue: its
    // recorded white balance brings the grey patch back to grey. The same
    // mosaic with a neutral white balance stays tinted.
    DngOptions camera;
    // asShotNeutral stays unset, so makeDng writes this response as the white balance.
    camera.sensorResponse = {0.5, 1.0, 0.8};
    DngOptions ignored = camera;
    // Same mosaic, but the file claims neutral white, so nothing undoes the weak red and blue.
    ignored.asShotNeutral = {1.0, 1.0, 1.0};
    std::string reason;
    BitmapRef balanced = decodeImage(dngOf(camera), &reason);
    ASSERT_TRUE(balanced) << reason;
    BitmapRef tinted = decodeImage(dngOf(ignored), &reason);
    ASSERT_TRUE(tinted) << reason;

    // Inside the grey patch, clear of its edges.
    const auto grey = averageColour(*balanced, 40, 28, 16, 8);
    // For 96×64 the grey patch spans x 36..59 and y 24..39, so this 16×8 rectangle stays inside
    // it.
    for (double c : grey) EXPECT_NEAR(c, 128.0, 4.0);
    EXPECT_LT(meanDifference(*balanced, *knownPicture(kWidth, kHeight)), 4.0);
    const auto off = averageColour(*tinted, 40, 28, 16, 8);
    // Red was scaled hardest, so it must fall further below green than blue does.
    EXPECT_LT(off[0], off[1] - 25);
    EXPECT_LT(off[2], off[1] - 8);
}

TEST(RawCodec, BlackAndWhiteLevelsOfTheSensorAreHonoured) {
    DngOptions options;
    // The mosaic then spans 512..4095; the development must map that range back to the full
    // picture.
    options.blackLevel = 512;
    options.whiteLevel = 4095;
    std::string reason;
    BitmapRef picture = decodeImage(dngOf(options), &reason);
    ASSERT_TRUE(picture) << reason;
    EXPECT_LT(meanDifference(*picture, *knownPicture(kWidth, kHeight)), 4.0);
}

TEST(RawCodec, ReducedRequestsGetAHalfSizeDevelopmentOrThePreview) {
    // The preview is a picture of its own colour, so it is told apart.
    auto previewPicture = Bitmap::createUninitialized(48, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) {
            uint8_t* p = previewPicture->pixel(x, y);
            p[0] = 20, p[1] = 200, p[2] = 220, p[3] = 255;
        }
    DngOptions options;
    options.orientation = 6;
    // A tinted sensor checks that the half-size path applies the white balance too.
    options.sensorResponse = {0.6, 1.0, 0.7}; // the half size balances white as the full one does
    options.previewJpeg = *encodeJpeg(*previewPicture, 0.95);
    options.previewWidth = 48;
    options.previewHeight = 32;
    const std::string dng = dngOf(options);
    // Orientation 6 turns the 96×64 mosaic into a 64×96 upright picture, and the 48×32 preview
    // into 32×48.
    BitmapRef full = applyOrientation(*knownPicture(kWidth, kHeight), 6);

    struct Case {
        const char* what;
        int minWidth, minHeight; // upright
        bool preferPreview;
        int width, height;       // upright result
        bool isPreview;
    };
    // 32×48 is exactly half of 64×96, so one pixel more forces the full size; a preview that is
    // too small gives way to the full development, because a half size would be too small as well.
    const Case cases[] = {
        {"half-size development for the screen", 32, 48, false, 32, 48, false},
        {"more than half asks for the full development", 33, 48, false, 64, 96, false},
        {"no size asks for the full development", 0, 0, false, 64, 96, false},
        {"a thumbnail comes from the preview", 20, 30, true, 32, 48, true},
        {"a preview too small gives way to a development", 40, 60, true, 64, 96, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DecodeOptions decode;
        decode.minWidth = c.minWidth;
        decode.minHeight = c.minHeight;
        decode.preferEmbeddedPreview = c.preferPreview;
        std::string reason;
        BitmapRef picture = decodeImage(dng, decode, &reason);
        ASSERT_TRUE(picture) << reason;
        EXPECT_EQ(picture->width(), c.width);
        EXPECT_EQ(picture->height(), c.height);
        // Averages the whole picture, which tells the flat-coloured preview apart from a
        // development.
        const auto middle = averageColour(*picture, 0, 0, picture->width(), picture->height());
        if (c.isPreview) {
            EXPECT_NEAR(middle[0], 20, 6);
            EXPECT_NEAR(middle[2], 220, 6);
        } else {
            // A half-size result is compared with the full picture resampled to its size.
            BitmapRef expected = picture->width() == full->width() ? full : resample(*full, c.width, c.height);
            EXPECT_LT(meanDifference(*picture, *expected), 6.0);
        }
    }
}

TEST(RawCodec, DamagedAndHostileFilesGiveAReasonAndNoPicture) {
    const std::string good = dngOf();
    DngOptions huge;
    // 3,000,000,000 pixels are claimed while the strip holds only the 96×64 mosaic.
    huge.claimedWidth = 60000;
    huge.claimedHeight = 50000;
    std::string plainTiff = good;
    // Photometric "RGB" instead of a colour filter array: a TIFF, but no raw picture.
    const size_t photometric = plainTiff.find(std::string("\x06\x01\x03\x00\x01\x00\x00\x00\x23\x80", 10));
    ASSERT_NE(photometric, std::string::npos);
    // Entries are tag, type, count and a four-byte inline value, so bytes 8 and 9 of the match are
    // the value, which becomes 2.
    plainTiff[photometric + 8] = 2;
    plainTiff[photometric + 9] = 0;

    struct Case {
        const char* what;
        std::string bytes;
        const char* reasonHas;
    };
    const Case cases[] = {
        {"cut inside the sensor data", good.substr(0, good.size() / 2), "raw photograph"},
        {"cut inside the header", good.substr(0, 60), "raw photograph"},
        {"a header and nothing else", std::string("II*\0\x08\0\0\0", 8), "raw photograph"},
        {"an unknown maker's header", std::string("IIRO") + std::string(400, '\x11'), "raw photograph"},
        {"a TIFF without a raw picture", plainTiff, "raw photograph"},
        {"claims far more pixels than allowed", makeDng(*knownPicture(kWidth, kHeight), huge), "too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string reason;
        EXPECT_FALSE(decodeImage(c.bytes, &reason));
        EXPECT_NE(reason.find(c.reasonHas), std::string::npos) << reason;
        // The reduced path, which prefers the preview, must fail on the same bytes and still give
        // a reason.
        DecodeOptions small;
        small.minWidth = 16;
        small.preferEmbeddedPreview = true;
        reason.clear();
        EXPECT_FALSE(decodeImage(c.bytes, small, &reason));
        EXPECT_FALSE(reason.empty());
    }
}

TEST(RawCodec, TheFileIsReadOnlyAsFarAsItsHeaderNeeds) {
    TempDir dir;
    DngOptions options;
    // Code 8 swaps the sides, so the upright width is the stored height.
    options.orientation = 8;
    options.dateTimeOriginal = "2020:01:02 03:04:05";
    const std::string path = dir.file("IMG_0001.DNG");
    writeFile(path, dngOf(options));
    std::string reason;
    auto info = readImageInfoFile(path, &reason);
    ASSERT_TRUE(info) << reason;
    EXPECT_EQ(info->format, ImageFormat::Raw);
    EXPECT_EQ(info->uprightWidth(), kHeight);
    EXPECT_EQ(info->uprightHeight(), kWidth);
    EXPECT_EQ(info->metadata->dateTimeOriginal, "2020:01:02 03:04:05");
    BitmapRef picture = decodeImageFile(path, &reason);
    ASSERT_TRUE(picture) << reason;
    EXPECT_EQ(picture->width(), kHeight);

    // A JPEG named .dng is read as what it is.
    const std::string misnamed = dir.file("photo.dng");
    // The content decides the format over the .dng extension.
    writeFile(misnamed, *encodeJpeg(*knownPicture(20, 10), 0.9));
    auto jpeg = readImageInfoFile(misnamed, &reason);
    ASSERT_TRUE(jpeg) << reason;
    EXPECT_EQ(jpeg->format, ImageFormat::Jpeg);
    EXPECT_TRUE(decodeImageFile(misnamed, &reason)) << reason;

    // A file cut short is refused as the bytes are.
    const std::string cut = dir.file("IMG_0002.dng");
    const std::string whole = dngOf(options);
    // Two thirds of the file ends inside the raw strip; read from a file, the reason says "cut
    // short" rather than the in-memory "raw photograph".
    writeFile(cut, whole.substr(0, whole.size() * 2 / 3));
    reason.clear();
    EXPECT_FALSE(decodeImageFile(cut, &reason));
    EXPECT_NE(reason.find("cut short"), std::string::npos) << reason;
}

} // namespace
} // namespace halvane::test
