/*
 * Tests the JPEG and PNG paths of the image codec: lossy and exact round trips, writing to and
 * reading from files, and scaled JPEG decodes. It also tests refusal of empty, foreign, damaged or
 * oversized input with a reason naming the cause. Helpers produce inputs the codec's writers would
 * not, such as PNGs and JPEGs whose headers claim sizes their data does not hold, and PNGs with a
 * damaged checksum or damaged pixel data. One test changes the process-wide default pixel limit
 * and restores it before moving on.
 */
#include <gtest/gtest.h>

#include <png.h>

#include "CodecTestSupport.h"
#include "platform/AtomicFile.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/PngCodec.h"
#include "support/TestSupport.h"

using namespace halvane;
using namespace halvane::test;

namespace {

// A failure is recorded through EXPECT_TRUE rather than aborting, and an empty string is returned
// so the caller continues and fails on its own checks.
std::string photoJpeg(int width, int height, double quality = 0.92) {
    auto jpeg = encodeJpeg(*makePhoto(width, height), quality);
    EXPECT_TRUE(jpeg);
    return jpeg.value_or(std::string());
}

// Widens to int so EXPECT_EQ compares against std::array<int, 4> and prints numbers, not
// characters.
std::array<int, 4> px4(const Bitmap& b, int x, int y) {
    const uint8_t* p = b.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// Where the SOF0 marker's height and width sit in a JPEG of ours.
size_t sofOffset(const std::string& jpeg) {
    // Only the baseline SOF0 marker is searched. After its two marker bytes come a two-byte length
    // and a precision byte, so the height is at +5 and the width at +7, both big-endian.
    const size_t at = jpeg.find("\xFF\xC0");
    EXPECT_NE(at, std::string::npos);
    return at;
}

} // namespace

TEST(ImageCodec, JpegRoundTripStaysClose) {
    // A width of 97 is not a multiple of 8, so the last column of blocks is partial.
    auto photo = makePhoto(97, 64);
    std::string reason;
    auto jpeg = encodeJpeg(*photo, 0.92, &reason);
    ASSERT_TRUE(jpeg) << reason;
    EXPECT_EQ(sniffImageFormat(*jpeg), ImageFormat::Jpeg);
    auto back = decodeImage(*jpeg, &reason);
    ASSERT_TRUE(back) << reason;
    ASSERT_EQ(back->width(), 97);
    ASSERT_EQ(back->height(), 64);
    EXPECT_LT(meanAbsDifference(*photo, *back), 2.0);
    // Every fourth byte is alpha; JPEG stores none, so every pixel must decode opaque.
    for (size_t i = 3; i < back->byteCount(); i += 4) ASSERT_EQ(back->data()[i], 255);
}

TEST(ImageCodec, JpegQualityChangesSizeAndFidelity) {
    auto photo = makePhoto(128, 96);
    auto low = encodeJpeg(*photo, 0.1);
    auto high = encodeJpeg(*photo, 1.0);
    ASSERT_TRUE(low && high);
    EXPECT_LT(low->size(), high->size());
    auto lowBack = decodeImage(*low);
    auto highBack = decodeImage(*high);
    ASSERT_TRUE(lowBack && highBack);
    EXPECT_LT(meanAbsDifference(*photo, *highBack), meanAbsDifference(*photo, *lowBack));
}

TEST(ImageCodec, JpegWritesTransparencyOverBlack) {
    auto picture = Bitmap::create(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = picture->pixel(x, y);
            p[0] = 100; // half-covered red (premultiplied 200 * 0.5)
            p[3] = 128;
        }
    // JPEG keeps no alpha: the premultiplied channels come back as they were stored, which equals
    // compositing over black, and the result is opaque.
    auto back = decodeImage(*encodeJpeg(*picture, 1.0));
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->pixel(8, 8)[0], 100, 3);
    EXPECT_NEAR(back->pixel(8, 8)[1], 0, 3);
    EXPECT_EQ(back->pixel(8, 8)[3], 255);
}

TEST(ImageCodec, PngRoundTripIsExact) {
    auto photo = makePhoto(33, 20);
    uint8_t* clear = photo->pixel(3, 4);
    // A fully clear pixel and a half-covered premultiplied one are where alpha conversion could
    // move values; a mean difference of 0 needs both back unchanged.
    clear[0] = clear[1] = clear[2] = clear[3] = 0;
    uint8_t* half = photo->pixel(5, 6);
    half[0] = 64, half[1] = 32, half[2] = 0, half[3] = 128;
    auto png = encodePng(*photo);
    ASSERT_TRUE(png);
    std::string reason;
    auto back = decodeImage(*png, &reason);
    ASSERT_TRUE(back) << reason;
    EXPECT_EQ(meanAbsDifference(*photo, *back), 0.0);
}

TEST(ImageCodec, ReadsFilesAndWritesThemAtomically) {
    TempDir dir;
    auto photo = makePhoto(40, 30);
    std::string reason;
    ASSERT_TRUE(writeImageFile(*photo, dir.file("a.png"), ImageFormat::Png, 0.9, &reason)) << reason;
    ASSERT_TRUE(writeImageFile(*photo, dir.file("a.jpg"), ImageFormat::Jpeg, 0.9, &reason)) << reason;
    auto png = decodeImageFile(dir.file("a.png"), &reason);
    auto jpg = decodeImageFile(dir.file("a.jpg"), &reason);
    ASSERT_TRUE(png && jpg) << reason;
    // Only the PNG is compared exactly; the JPEG decode is checked only for success.
    EXPECT_EQ(meanAbsDifference(*photo, *png), 0.0);
    // Read from the file's header; the format and 40 x 30 must match what was written.
    auto info = readImageInfoFile(dir.file("a.jpg"), &reason);
    ASSERT_TRUE(info) << reason;
    EXPECT_EQ(info->format, ImageFormat::Jpeg);
    EXPECT_EQ(info->width, 40);
    EXPECT_EQ(info->height, 30);
}

struct ScaleCase {
    int width, height;
    DecodeOptions options;
    int expectWidth, expectHeight;
};

TEST(ImageCodec, ScaledJpegDecodeTakesTheSmallestSizeNotBelowTheTarget) {
    // For 1000 x 600 the candidate sizes are 1/1, 1/2, 1/4 and 1/8: 1000 x 600, 500 x 300, 250 x
    // 150 and 125 x 75. minWidth 126 rules out 125 and gives 250, and a minHeight of 76 rules out
    // 75 in the same way. An explicit scaleDenominator wins over minWidth, so 4 gives 250 x 150
    // despite minWidth 900. Sizes round up: 1001 / 8 = 125.125 gives 126.
    const ScaleCase cases[] = {
        {1000, 600, {}, 1000, 600},
        {1000, 600, {.minWidth = 100}, 125, 75},
        {1000, 600, {.minWidth = 126}, 250, 150},
        {1000, 600, {.minWidth = 125, .minHeight = 76}, 250, 150},
        {1000, 600, {.minWidth = 400}, 500, 300},
        {1000, 600, {.minWidth = 501}, 1000, 600},
        {1000, 600, {.minHeight = 75}, 125, 75},
        {1000, 600, {.scaleDenominator = 8}, 125, 75},
        {1000, 600, {.minWidth = 900, .scaleDenominator = 4}, 250, 150},
        {1001, 601, {.scaleDenominator = 8}, 126, 76},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh JPEG of its own size.
        const std::string jpeg = photoJpeg(c.width, c.height);
        std::string reason;
        auto b = decodeImage(jpeg, c.options, &reason);
        ASSERT_TRUE(b) << reason;
        EXPECT_EQ(b->width(), c.expectWidth) << c.width << " min " << c.options.minWidth;
        EXPECT_EQ(b->height(), c.expectHeight) << c.height << " min " << c.options.minHeight;
    }
}

TEST(ImageCodec, ScaledDecodeLooksLikeTheFullPicture) {
    auto photo = makePhoto(800, 480);
    auto jpeg = encodeJpeg(*photo, 0.95);
    auto eighth = decodeImage(*jpeg, DecodeOptions{.scaleDenominator = 8});
    ASSERT_TRUE(eighth);
    // The centre of an eighth-size block equals the mean of the full block.
    const uint8_t* p = eighth->pixel(50, 30);
    EXPECT_NEAR(p[0], photo->pixel(403, 243)[0], 4);
    EXPECT_NEAR(p[1], photo->pixel(403, 243)[1], 4);
}

namespace {

std::string pngBomb(uint32_t width, uint32_t height) {
    // Big-endian 32-bit field for the header's width and height.
    auto be = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    const std::string signature("\x89PNG\r\n\x1a\n", 8);
    // A signature, a header with the given size, a tiny IDAT and an IEND, so any refusal has to
    // come from the claimed size itself.
    const std::string ihdr = be(width) + be(height) + std::string("\x08\x06\x00\x00\x00", 5);
    return signature + pngChunk("IHDR", ihdr) + pngChunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) +
           pngChunk("IEND", "");
}

std::string jpegClaiming(int width, int height) {
    std::string jpeg = photoJpeg(64, 48);
    // Overwrites SOF0's height and width in a real 64 x 48 JPEG, while the scan data still
    // describes 64 x 48; char() keeps the low byte, so values up to 65535 fit.
    const size_t sof = sofOffset(jpeg);
    jpeg[sof + 5] = char(height >> 8), jpeg[sof + 6] = char(height);
    jpeg[sof + 7] = char(width >> 8), jpeg[sof + 8] = char(width);
    return jpeg;
}

struct BadInput {
    const char* name;
    std::string bytes;
    const char* reasonFragment;
};

std::vector<BadInput> badInputs() {
    const std::string jpeg = photoJpeg(256, 192);
    const std::string png = *encodePng(*makePhoto(256, 192));
    std::string corruptCrc = png;
    // 8 signature bytes, 8 bytes of IHDR's length and type, and 13 of its data: this is the first
    // byte of IHDR's CRC.
    corruptCrc[8 + 8 + 13] ^= 0x55; // IHDR's CRC
    std::string corruptIdat = png;
    // Sixteen bytes at the middle of the file are overwritten with 0xA5.
    for (size_t i = png.size() / 2; i < png.size() / 2 + 16; ++i) corruptIdat[i] = char(0xA5);
    // In the 1.6 GB case, the first 33 bytes are the signature and IHDR chunk, followed by a chunk
    // whose length field reads 0x60000000 while only 40 bytes follow.
    return {
        {"zero bytes", "", "empty"},
        {"text", "just some words, not a picture", "not a JPEG, PNG"},
        {"jpeg start only", std::string("\xFF\xD8\xFF", 3), "JPEG"},
        {"jpeg with garbage after its start", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(500, 'x'), "JPEG"},
        {"truncated jpeg", jpeg.substr(0, jpeg.size() / 2), "truncated"},
        {"jpeg cut inside its header", jpeg.substr(0, 40), "JPEG"},
        {"png signature only", png.substr(0, 8), "PNG"},
        {"truncated png", png.substr(0, png.size() / 2), "PNG"},
        {"png with bad header checksum", corruptCrc, "PNG"},
        {"png with damaged pixel data", corruptIdat, "PNG"},
        {"png header claiming 100000 x 100000", pngBomb(100000, 100000), "too large"},
        {"png chunk claiming 1.6 GB in a short file",
         png.substr(0, 33) + std::string("\x60\x00\x00\x00iTXt", 8) + std::string(40, 'x'), "truncated"},
        {"jpeg header claiming 60000 x 60000", jpegClaiming(60000, 60000), "too large"},
        {"png header claiming zero width", pngBomb(0, 10), "PNG"},
        {"jpeg header claiming zero height", jpegClaiming(64, 0), "JPEG"},
    };
}

} // namespace

TEST(ImageCodec, BadInputGivesNoPictureAndAReason) {
    for (const auto& bad : badInputs()) {
        std::string reason;
        EXPECT_EQ(decodeImage(bad.bytes, &reason), nullptr) << bad.name;
        EXPECT_NE(reason.find(bad.reasonFragment), std::string::npos) << bad.name << ": " << reason;
    }
}

TEST(ImageCodec, BadFilesGiveNoPictureAndAReason) {
    TempDir dir;
    // An empty file, a text file, a name that does not exist and a directory each test a different
    // way for reading a file to fail.
    writeFile(dir.file("empty.jpg"), "");
    writeFile(dir.file("notes.jpg"), "these are notes");
    std::string reason;
    EXPECT_EQ(decodeImageFile(dir.file("empty.jpg"), &reason), nullptr);
    EXPECT_NE(reason.find("empty"), std::string::npos) << reason;
    EXPECT_EQ(decodeImageFile(dir.file("notes.jpg"), &reason), nullptr);
    EXPECT_NE(reason.find("not a JPEG, PNG"), std::string::npos) << reason;
    EXPECT_EQ(decodeImageFile(dir.file("missing.jpg"), &reason), nullptr);
    EXPECT_NE(reason.find("cannot open"), std::string::npos) << reason;
    EXPECT_EQ(decodeImageFile(dir.path(), &reason), nullptr);
    // For a directory, the test only checks that some reason is given.
    EXPECT_FALSE(reason.empty());
}

TEST(ImageCodec, PixelLimitIsCheckedBeforeDecoding) {
    const std::string jpeg = photoJpeg(100, 100);
    const std::string png = *encodePng(*makePhoto(100, 100));
    for (const std::string* bytes : {&jpeg, &png}) {
        std::string reason;
        // 100 x 100 is 10000 pixels: a limit of 9999 refuses and 10000 admits, so the limit is
        // inclusive.
        EXPECT_EQ(decodeImage(*bytes, DecodeOptions{.maxPixels = 9999}, &reason), nullptr);
        EXPECT_NE(reason.find("too large"), std::string::npos) << reason;
        EXPECT_NE(decodeImage(*bytes, DecodeOptions{.maxPixels = 10000}), nullptr);

        const int64_t saved = defaultMaxDecodePixels();
        // The default limit is process-wide state, so it is saved, lowered below 10000 to make a
        // plain decode fail, then restored before other tests run. EXPECT does not abort, so the
        // restore always runs.
        setDefaultMaxDecodePixels(5000);
        EXPECT_EQ(decodeImage(*bytes), nullptr);
        setDefaultMaxDecodePixels(saved);
        EXPECT_NE(decodeImage(*bytes), nullptr);
    }
}

TEST(ImageCodec, JpegMissingOnlyItsEndMarkerStillDecodes) {
    const std::string jpeg = photoJpeg(64, 48);
    // The codec's JPEG ends with the end-of-image marker FF D9.
    ASSERT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");
    std::string reason;
    EXPECT_NE(decodeImage(jpeg.substr(0, jpeg.size() - 2), &reason), nullptr) << reason;
}

TEST(ImageCodec, GreyCmykAndProgressiveJpegsDecodeToRgba) {
    const int w = 16, h = 16;
    std::vector<uint8_t> grey(w * h, 90);
    // writeRawJpeg takes the width, height, component count and samples; a flat grey of 90 must
    // become RGBA 90, 90, 90, 255.
    auto b = decodeImage(writeRawJpeg(w, h, 1, grey));
    ASSERT_TRUE(b);
    EXPECT_EQ(px4(*b, 8, 8), (std::array<int, 4>{90, 90, 90, 255}));

    // Left half no ink at all (white), right half full cyan ink (Adobe: 0).
    std::vector<uint8_t> cmyk;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) cmyk.insert(cmyk.end(), {uint8_t(x < 8 ? 255 : 0), 255, 255, 255});
    b = decodeImage(writeRawJpeg(w, h, 4, cmyk));
    ASSERT_TRUE(b);
    // Sampled at x = 2 and x = 13, away from the edge between the halves at x = 8.
    const auto white = px4(*b, 2, 8), cyan = px4(*b, 13, 8);
    EXPECT_GT(white[0], 245);
    EXPECT_GT(white[1], 245);
    EXPECT_LT(cyan[0], 10);
    EXPECT_GT(cyan[1], 245);
    EXPECT_GT(cyan[2], 245);

    std::vector<uint8_t> rgb;
    // Red is x * 4 with x = i % 64, so at x = 40 it is 160; green rises by 5 per row.
    for (int i = 0; i < 64 * 48; ++i) rgb.insert(rgb.end(), {uint8_t(i % 64 * 4), uint8_t(i / 64 * 5), 100});
    const std::string progressive = writeRawJpeg(64, 48, 3, rgb, true);
    b = decodeImage(progressive);
    ASSERT_TRUE(b);
    EXPECT_NEAR(px4(*b, 40, 20)[0], 160, 4);
    std::string reason;
    // Two thirds of the file cuts inside scan data.
    EXPECT_EQ(decodeImage(progressive.substr(0, progressive.size() * 2 / 3), &reason), nullptr);
    EXPECT_NE(reason.find("truncated"), std::string::npos) << reason;
    // Cut cleanly before its last scan: no damaged data, but not all there.
    const size_t lastScan = progressive.rfind("\xFF\xDA");
    ASSERT_NE(lastScan, std::string::npos);
    EXPECT_EQ(decodeImage(progressive.substr(0, lastScan), &reason), nullptr);
    EXPECT_NE(reason.find("truncated"), std::string::npos) << reason;
    // Dropping only the end marker still decodes, as it does for the baseline file.
    EXPECT_NE(decodeImage(progressive.substr(0, progressive.size() - 2), &reason), nullptr) << reason;
}

TEST(ImageCodec, PngKeepsItsPixelsWhenOnlyTheTrailerIsDamaged) {
    auto photo = makePhoto(20, 10);
    std::string png = *encodePng(*photo);
    // The last 12 bytes are the IEND chunk: its length, type and CRC, with the type 8 bytes from
    // the end.
    ASSERT_EQ(png.substr(png.size() - 8, 4), "IEND");
    // Replace IEND by a chunk that claims far more than the file holds.
    png = png.substr(0, png.size() - 12) + std::string("\x7f\x00\x00\x00tEXt", 8) + "short";
    std::string reason;
    auto back = decodeImage(png, &reason);
    ASSERT_TRUE(back) << reason;
    // The pixel data before the trailer is complete, so the decode must match exactly.
    EXPECT_EQ(meanAbsDifference(*photo, *back), 0.0);
}
