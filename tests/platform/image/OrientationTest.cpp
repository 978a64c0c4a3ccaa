#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include "CodecTestSupport.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/Orientation.h"
#include "platform/image/PngCodec.h"

using namespace halvane;
using namespace halvane::test;

namespace {

enum Corner { TL, TR, BL, BR };

// Stored pixel coordinates carried by makeCornerPicture's colours.
std::pair<int, int> storedAt(const Bitmap& b, int x, int y) {
    const uint8_t* p = b.pixel(x, y);
    return {p[0] | (p[2] & 15) << 8, p[1] | (p[2] >> 4) << 8};
}

std::pair<int, int> cornerOf(Corner c, int w, int h) {
    return {c == TR || c == BR ? w - 1 : 0, c == BL || c == BR ? h - 1 : 0};
}

struct OrientationCase {
    int orientation;
    // Which stored corner is seen at the displayed top-left, top-right and
    // bottom-left (from the EXIF definition of the eight codes).
    Corner atTopLeft, atTopRight, atBottomLeft;
};

const OrientationCase kCases[] = {
    {1, TL, TR, BL}, {2, TR, TL, BR}, {3, BR, BL, TR}, {4, BL, BR, TL},
    {5, TL, BL, TR}, {6, BL, TL, BR}, {7, BR, TR, BL}, {8, TR, BR, TL},
};

void expectUpright(const Bitmap& shown, const OrientationCase& c, int storedW, int storedH) {
    const bool swapped = c.orientation >= 5;
    ASSERT_EQ(shown.width(), swapped ? storedH : storedW) << c.orientation;
    ASSERT_EQ(shown.height(), swapped ? storedW : storedH) << c.orientation;
    const int w = shown.width(), h = shown.height();
    EXPECT_EQ(storedAt(shown, 0, 0), cornerOf(c.atTopLeft, storedW, storedH)) << c.orientation;
    EXPECT_EQ(storedAt(shown, w - 1, 0), cornerOf(c.atTopRight, storedW, storedH)) << c.orientation;
    EXPECT_EQ(storedAt(shown, 0, h - 1), cornerOf(c.atBottomLeft, storedW, storedH)) << c.orientation;
}

} // namespace

TEST(Orientation, AllEightCodesMapPixelsAsDefined) {
    auto stored = makeCornerPicture(5, 3);
    for (const auto& c : kCases) {
        auto shown = applyOrientation(*stored, c.orientation);
        ASSERT_TRUE(shown);
        expectUpright(*shown, c, 5, 3);
    }
}

TEST(Orientation, PngWithAnExifChunkDecodesUpright) {
    // A large picture too, so the tiled parallel path is covered.
    for (int size : {7, 700}) {
        auto stored = makeCornerPicture(size, size / 2 + 1);
        const std::string png = *encodePng(*stored);
        for (const auto& c : kCases) {
            const std::string bytes = insertAfterIhdr(png, pngChunk("eXIf", makeExif(c.orientation)));
            std::string reason;
            auto shown = decodeImage(bytes, &reason);
            ASSERT_TRUE(shown) << reason;
            expectUpright(*shown, c, stored->width(), stored->height());
            ASSERT_TRUE(shown->metadata());
            EXPECT_EQ(shown->metadata()->orientation, c.orientation);
            auto asStored = decodeImage(bytes, DecodeOptions{.applyOrientation = false});
            ASSERT_TRUE(asStored);
            EXPECT_EQ(meanAbsDifference(*asStored, *stored), 0.0);
        }
    }
}

namespace {

// A camera-style JPEG stored sideways: 2 x 3 blocks of plain colours, with
// EXIF orientation 6 and a capture date written by exiv2.
const uint8_t kBlockColours[6][3] = {{220, 30, 30}, {30, 220, 30}, {30, 30, 220},
                                     {230, 230, 40}, {240, 240, 240}, {20, 20, 20}};
constexpr int kBlock = 32;

std::string sidewaysCameraJpeg() {
    auto b = Bitmap::create(2 * kBlock, 3 * kBlock);
    for (int y = 0; y < b->height(); ++y)
        for (int x = 0; x < b->width(); ++x) {
            const uint8_t* c = kBlockColours[(y / kBlock) * 2 + x / kBlock];
            uint8_t* p = b->pixel(x, y);
            p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
        }
    return withExif(*encodeJpeg(*b, 0.95), 6, "2021:07:04 10:20:30");
}

void expectBlock(const Bitmap& b, int bx, int by, int storedIndex) {
    const uint8_t* p = b.pixel(bx * kBlock + kBlock / 2, by * kBlock + kBlock / 2);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], kBlockColours[storedIndex][k], 12) << bx << "," << by;
}

int exifOrientationOf(const std::string& jpeg) {
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.data()), long(jpeg.size()));
    image->readMetadata();
    auto it = image->exifData().findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    return it == image->exifData().end() ? 0 : int(it->toLong());
}

} // namespace

TEST(Orientation, CameraJpegWithOrientation6DecodesUpright) {
    const std::string jpeg = sidewaysCameraJpeg();
    std::string reason;
    auto shown = decodeImage(jpeg, &reason);
    ASSERT_TRUE(shown) << reason;
    ASSERT_EQ(shown->width(), 3 * kBlock);
    ASSERT_EQ(shown->height(), 2 * kBlock);
    // Turned a quarter clockwise: the stored left column becomes the top row,
    // read from the right; stored bottom-left block (index 4) is the top-left.
    expectBlock(*shown, 0, 0, 4);
    expectBlock(*shown, 1, 0, 2);
    expectBlock(*shown, 2, 0, 0);
    expectBlock(*shown, 0, 1, 5);
    expectBlock(*shown, 2, 1, 1);
    ASSERT_TRUE(shown->metadata());
    EXPECT_EQ(shown->metadata()->orientation, 6);
    EXPECT_EQ(shown->metadata()->dateTimeOriginal, "2021:07:04 10:20:30");

    auto info = readImageInfo(jpeg);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->orientation, 6);
    EXPECT_EQ(info->uprightWidth(), 3 * kBlock);
}

TEST(Orientation, ScaledDecodeBoundsApplyToTheUprightSize) {
    const std::string jpeg = withExif(*encodeJpeg(*makePhoto(800, 480), 0.9), 6);
    auto b = decodeImage(jpeg, DecodeOptions{.minWidth = 60, .minHeight = 100});
    ASSERT_TRUE(b);
    EXPECT_EQ(b->width(), 60);
    EXPECT_EQ(b->height(), 100);
    b = decodeImage(jpeg, DecodeOptions{.minWidth = 61});
    ASSERT_TRUE(b);
    EXPECT_EQ(b->width(), 120);
}

TEST(Metadata, SavedJpegCarriesTheMetadataWithOrientationReset) {
    auto shown = decodeImage(sidewaysCameraJpeg());
    ASSERT_TRUE(shown);
    const std::string saved = *encodeJpeg(*shown, 0.9);
    EXPECT_EQ(exifOrientationOf(saved), 1);
    auto info = readImageInfo(saved);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->orientation, 1);
    EXPECT_EQ(info->metadata->dateTimeOriginal, "2021:07:04 10:20:30");
    // Read again, the saved picture is not turned a second time.
    auto again = decodeImage(saved);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->width(), shown->width());
    EXPECT_LT(meanAbsDifference(*again, *shown), 3.0);
}

TEST(Metadata, SavedPngCarriesExifWithOrientationReset) {
    auto shown = decodeImage(sidewaysCameraJpeg());
    ASSERT_TRUE(shown);
    const std::string png = *encodePng(*shown);
    auto info = readImageInfo(png);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->orientation, 1);
    EXPECT_EQ(info->metadata->dateTimeOriginal, "2021:07:04 10:20:30");
    auto again = decodeImage(png);
    ASSERT_TRUE(again);
    EXPECT_EQ(meanAbsDifference(*again, *shown), 0.0);
}

TEST(Metadata, XmpAndIccTravelWithTheJpeg) {
    auto photo = makePhoto(32, 32);
    auto metadata = std::make_shared<ImageMetadata>();
    metadata->exif = makeExif(8, "2020:01:02 03:04:05");
    metadata->xmp = "<x:xmpmeta><rdf:Description tiff:Orientation=\"8\" xmp:Rating=\"3\"/></x:xmpmeta>";
    metadata->icc = std::string(600, 'i');
    photo->setMetadata(metadata);
    auto back = decodeImage(*encodeJpeg(*photo, 0.9));
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->metadata());
    EXPECT_EQ(back->width(), 32);
    EXPECT_EQ(back->metadata()->orientation, 1);
    EXPECT_EQ(back->metadata()->xmp,
              "<x:xmpmeta><rdf:Description tiff:Orientation=\"1\" xmp:Rating=\"3\"/></x:xmpmeta>");
    EXPECT_EQ(back->metadata()->icc, metadata->icc);
}

TEST(Metadata, XmpOrientationIsResetInBothForms) {
    EXPECT_EQ(xmpForOutput("<a tiff:Orientation = '6'/>"), "<a tiff:Orientation = '1'/>");
    EXPECT_EQ(xmpForOutput("<tiff:Orientation>8</tiff:Orientation>"), "<tiff:Orientation>1</tiff:Orientation>");
    EXPECT_EQ(xmpForOutput("<a exif:Other=\"6\"/>"), "<a exif:Other=\"6\"/>");
}

TEST(Metadata, UnreadableExifIsIgnored) {
    ImageMetadata m;
    m.exif = "II*\0garbage garbage garbage";
    parseExifFields(m);
    EXPECT_EQ(m.orientation, 1);
    EXPECT_TRUE(exifForOutput(m, 10, 10).empty() || exifForOutput(m, 10, 10).size() > 8);
}
