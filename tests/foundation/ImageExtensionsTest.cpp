#include <gtest/gtest.h>

#include <cmath>

#include "foundation/ImageExtensions.h"
#include "platform/Log.h"
#include "platform/image/ImageMetadata.h"
#include "platform/image/Resample.h"

using namespace halvane;

namespace {

// Every pixel carries its own coordinates: red = x, green = y, opaque.
BitmapRef coordinatePicture(int width, int height) {
    auto b = Bitmap::create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = b->pixel(x, y);
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 77, p[3] = 255;
        }
    return b;
}

BitmapRef plain(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    auto bitmap = Bitmap::create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = bitmap->pixel(x, y);
            p[0] = r, p[1] = g, p[2] = b, p[3] = a;
        }
    return bitmap;
}

std::array<int, 4> px(const Bitmap& b, int x, int y) {
    const uint8_t* p = b.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

bool samePixels(const Bitmap& a, const Bitmap& b) {
    return a.width() == b.width() && a.height() == b.height() &&
           std::equal(a.data(), a.data() + a.byteCount(), b.data());
}

} // namespace

TEST(ImageExtensions, ImageAtRectCutsWholePixelsInsideThePicture) {
    auto picture = coordinatePicture(10, 8);
    auto part = imageAtRect(picture, PixelRect{2, 3, 4, 2});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->width(), 4);
    EXPECT_EQ(part->height(), 2);
    EXPECT_EQ(px(*part, 0, 0), (std::array<int, 4>{2, 3, 77, 255}));
    EXPECT_EQ(px(*part, 3, 1), (std::array<int, 4>{5, 4, 77, 255}));

    // Fractions widen to whole pixels; overhang is cut; nothing left -> null.
    part = imageAtRect(picture, PixelRect{1.5, 0.5, 2.2, 1});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->width(), 3);
    EXPECT_EQ(part->height(), 2);
    EXPECT_EQ(px(*part, 0, 0)[0], 1);
    part = imageAtRect(picture, PixelRect{8, -2, 10, 4});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->width(), 2);
    EXPECT_EQ(part->height(), 2);
    EXPECT_EQ(px(*part, 0, 0), (std::array<int, 4>{8, 0, 77, 255}));
    EXPECT_EQ(imageAtRect(picture, PixelRect{20, 0, 5, 5}), nullptr);
    EXPECT_EQ(imageAtRect(picture, PixelRect{2, 2, 0, 5}), nullptr);
    EXPECT_EQ(imageAtRect(BitmapRef(), PixelRect{0, 0, 1, 1}), nullptr);
}

TEST(ImageExtensions, ScalingToTheOwnSizeChangesNothing) {
    auto picture = coordinatePicture(31, 17);
    picture->pixel(4, 4)[3] = 0;
    picture->pixel(4, 4)[0] = picture->pixel(4, 4)[1] = picture->pixel(4, 4)[2] = 0;
    const PixelSize own{31, 17};
    for (const BitmapRef& out : {imageByScalingProportionallyToMinimumSize(picture, own),
                                 imageByScalingProportionallyToSize(picture, own), imageWithImage(picture, own, 1.0),
                                 imageRotatedByDegrees(picture, 360), resample(*picture, 31, 17)}) {
        ASSERT_TRUE(out);
        EXPECT_TRUE(samePixels(*out, *picture));
    }
}

TEST(ImageExtensions, MinimumSizeCoversAndCropsCentred) {
    // 40 x 10 into 10 x 10: height ratio 1 is larger, width overflows by 30
    // and is cut 15 on each side, so output column i shows source 15 + i.
    auto wide = coordinatePicture(40, 10);
    auto out = imageByScalingProportionallyToMinimumSize(wide, PixelSize{10, 10});
    ASSERT_TRUE(out);
    ASSERT_EQ(out->width(), 10);
    ASSERT_EQ(out->height(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(px(*out, i, 5)[0], 15 + i);
        EXPECT_EQ(px(*out, 5, i)[1], i);
    }
    // 10 x 40 scaled up to cover 20 x 20: scale 2, 60 rows of overflow split
    // between top and bottom: source rows 15..25 show, output row i centred
    // on source position 15 + (i + 0.5) / 2, i.e. pixel 14.75 + i / 2.
    auto tall = plain(10, 40, 0, 0, 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 10; ++x) tall->pixel(x, y)[1] = uint8_t(y * 5);
    out = imageByScalingProportionallyToMinimumSize(tall, PixelSize{20, 20});
    ASSERT_TRUE(out);
    ASSERT_EQ(out->width(), 20);
    EXPECT_NEAR(px(*out, 10, 0)[1], 14.75 * 5, 1);
    EXPECT_NEAR(px(*out, 10, 10)[1], 19.75 * 5, 1);
    EXPECT_NEAR(px(*out, 10, 19)[1], 24.25 * 5, 1);
    for (int y = 0; y < 20; ++y) EXPECT_EQ(px(*out, 0, y)[3], 255); // covered everywhere
}

TEST(ImageExtensions, FitLeavesTransparentMarginsAndKeepsTheWholePicture) {
    auto red = plain(40, 20, 200, 0, 0);
    auto out = imageByScalingProportionallyToSize(red, PixelSize{20, 20});
    ASSERT_TRUE(out);
    ASSERT_EQ(out->width(), 20);
    ASSERT_EQ(out->height(), 20);
    // Scaled to 20 x 10, centred: rows 0..4 and 15..19 transparent.
    for (int y = 0; y < 20; ++y) {
        const bool inside = y >= 5 && y < 15;
        EXPECT_EQ(px(*out, 10, y), inside ? (std::array<int, 4>{200, 0, 0, 255}) : (std::array<int, 4>{0, 0, 0, 0}))
            << y;
    }
    EXPECT_EQ(px(*out, 0, 5), (std::array<int, 4>{200, 0, 0, 255}));
    EXPECT_EQ(px(*out, 19, 14), (std::array<int, 4>{200, 0, 0, 255}));
}

TEST(ImageExtensions, ScalingFailureIsLogged) {
    LogCapture log;
    auto picture = plain(4, 4, 1, 2, 3);
    EXPECT_EQ(imageByScalingProportionallyToMinimumSize(picture, PixelSize{0, 10}), nullptr);
    EXPECT_EQ(imageByScalingProportionallyToSize(picture, PixelSize{10, -1}), nullptr);
    EXPECT_EQ(imageByScalingProportionallyToSize(BitmapRef(), PixelSize{10, 10}), nullptr);
    EXPECT_EQ(log.lines().size(), 3u);
    EXPECT_TRUE(log.contains("could not scale image"));
    log.clear();
    EXPECT_TRUE(imageByScalingProportionallyToSize(picture, PixelSize{8, 8}));
    EXPECT_TRUE(log.lines().empty());
}

TEST(ImageExtensions, QuarterTurnsSwapTheSizeAndMoveTheCorners) {
    auto picture = coordinatePicture(5, 3);
    auto cw = imageRotatedByDegrees(picture, 90);
    ASSERT_TRUE(cw);
    ASSERT_EQ(cw->width(), 3);
    ASSERT_EQ(cw->height(), 5);
    // Clockwise: the top-left corner goes to the top-right, the bottom-left
    // to the top-left, the top-right to the bottom-right.
    EXPECT_EQ(px(*cw, 2, 0)[0], 0);
    EXPECT_EQ(px(*cw, 2, 0)[1], 0);
    EXPECT_EQ(px(*cw, 0, 0)[1], 2);
    EXPECT_EQ(px(*cw, 0, 0)[0], 0);
    EXPECT_EQ(px(*cw, 2, 4)[0], 4);
    EXPECT_EQ(px(*cw, 2, 4)[1], 0);

    auto half = imageRotatedByDegrees(picture, 180);
    EXPECT_EQ(px(*half, 0, 0)[0], 4);
    EXPECT_EQ(px(*half, 0, 0)[1], 2);
    auto ccw = imageRotatedByDegrees(picture, -90);
    ASSERT_EQ(ccw->width(), 3);
    EXPECT_TRUE(samePixels(*ccw, *imageRotatedByDegrees(picture, 270)));
    EXPECT_EQ(px(*ccw, 0, 0)[0], 4); // top-right corner now at the top-left
    EXPECT_EQ(px(*ccw, 0, 0)[1], 0);
    EXPECT_TRUE(samePixels(*imageRotatedByDegrees(cw, 90), *half));
}

TEST(ImageExtensions, OtherAnglesUseTheBoundingBoxOnATransparentCanvas) {
    auto square = plain(100, 100, 0, 0, 250);
    auto turned = imageRotatedByDegrees(square, 45);
    ASSERT_TRUE(turned);
    const int diagonal = int(std::ceil(100 * std::sqrt(2.0) - 1e-6)); // 142
    EXPECT_EQ(turned->width(), diagonal);
    EXPECT_EQ(turned->height(), diagonal);
    EXPECT_EQ(px(*turned, 0, 0)[3], 0);                   // corners of the box are empty
    EXPECT_EQ(px(*turned, diagonal - 1, diagonal - 1)[3], 0);
    EXPECT_EQ(px(*turned, 71, 71), (std::array<int, 4>{0, 0, 250, 255}));
    EXPECT_EQ(px(*turned, 71, 1)[3] > 0, true);           // the top tip of the diamond

    // A wide strip turned 30 degrees clockwise runs from upper left to lower
    // right: the top-right of the box is empty, the lower right is filled.
    auto wide = plain(200, 20, 255, 255, 255);
    auto tilted = imageRotatedByDegrees(wide, 30);
    ASSERT_TRUE(tilted);
    EXPECT_EQ(tilted->width(), int(std::ceil(200 * std::cos(M_PI / 6) + 20 * 0.5 - 1e-6)));
    EXPECT_EQ(px(*tilted, tilted->width() - 3, 2)[3], 0);
    EXPECT_GT(px(*tilted, tilted->width() - 8, tilted->height() - 8)[3], 0);
    EXPECT_EQ(px(*tilted, tilted->width() - 8, 8)[3], 0);
}

TEST(ImageExtensions, ImageWithImageFillsPointsTimesScale) {
    auto picture = plain(30, 20, 10, 20, 30);
    auto out = imageWithImage(picture, PixelSize{15, 10}, 3.0);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->width(), 45);
    EXPECT_EQ(out->height(), 30);
    EXPECT_EQ(px(*out, 0, 0), (std::array<int, 4>{10, 20, 30, 255}));
    EXPECT_EQ(px(*out, 44, 29), (std::array<int, 4>{10, 20, 30, 255}));
    EXPECT_EQ(imageWithImage(picture, PixelSize{15, 10}, 0.0), nullptr);
}

TEST(ImageExtensions, MergeUsesTheLargerSidesAndCentresTheSmallPicture) {
    auto large = plain(10, 6, 0, 0, 255);
    auto small = plain(5, 9, 255, 0, 0);
    // Centre at (4.9, 3): top-left (2.4, -1.5) truncates toward zero to (2, -1).
    auto merged = mergeImage(small, PixelPoint{4.9, 3}, large);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->width(), 10);
    EXPECT_EQ(merged->height(), 9);
    EXPECT_EQ(px(*merged, 1, 0), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(px(*merged, 2, 0), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(px(*merged, 6, 7), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(px(*merged, 7, 0), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(px(*merged, 2, 8), (std::array<int, 4>{0, 0, 0, 0})); // below both: transparent
    EXPECT_EQ(px(*merged, 1, 7), (std::array<int, 4>{0, 0, 0, 0}));

    // A negative centre also truncates toward zero: (-1.5 - 2.5) = -4 and
    // (0.2 - 4.5) = -4.3 -> -4; only the lower right of the small one shows.
    merged = mergeImage(small, PixelPoint{-1.5, 0.2}, large);
    ASSERT_TRUE(merged);
    EXPECT_EQ(px(*merged, 0, 4)[0], 255);
    EXPECT_EQ(px(*merged, 1, 4)[0], 0);
    EXPECT_EQ(px(*merged, 0, 5)[0], 0); // rows -4..4 only
}

TEST(ImageExtensions, MergeBlendsTranslucentPixelsOver) {
    auto large = plain(4, 4, 0, 0, 200);
    auto small = plain(2, 2, 100, 0, 0, 128); // premultiplied half red
    auto merged = mergeImage(small, PixelPoint{2, 2}, large);
    ASSERT_TRUE(merged);
    EXPECT_EQ(px(*merged, 1, 1), (std::array<int, 4>{100, 0, 100, 255}));
    EXPECT_EQ(px(*merged, 0, 0), (std::array<int, 4>{0, 0, 200, 255}));
}

TEST(ImageExtensions, ShrinkingAveragesInsteadOfAliasing) {
    // One-pixel black and white stripes shrunk by 8 must come out mid grey,
    // not stripes or a solid colour picked by chance.
    auto stripes = plain(256, 64, 0, 0, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; x += 2) {
            uint8_t* p = stripes->pixel(x, y);
            p[0] = p[1] = p[2] = 255;
        }
    auto small = resample(*stripes, 32, 8);
    ASSERT_TRUE(small);
    for (int x = 0; x < 32; ++x) EXPECT_NEAR(px(*small, x, 4)[0], 128, 6) << x;
}

TEST(ImageExtensions, TransparentNeighboursDoNotBleedColour) {
    // Red half opaque, other half fully transparent (premultiplied zero).
    auto picture = plain(64, 8, 0, 0, 0, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x) {
            uint8_t* p = picture->pixel(x, y);
            p[0] = 255, p[3] = 255;
        }
    auto out = resample(*picture, 20, 4);
    ASSERT_TRUE(out);
    for (int x = 0; x < 20; ++x) {
        const auto p = px(*out, x, 2);
        // Where partly covered, colour over alpha stays pure red.
        if (p[3] > 0) {
            EXPECT_LE(p[0], p[3]);
            EXPECT_NEAR(double(p[0]) / p[3], 1.0, 0.03) << x;
        }
        EXPECT_EQ(p[1], 0);
    }
}

TEST(ImageExtensions, ResultsKeepTheSourceMetadata) {
    auto picture = coordinatePicture(20, 10);
    auto metadata = std::make_shared<ImageMetadata>();
    metadata->dateTimeOriginal = "2022:02:02 02:02:02";
    picture->setMetadata(metadata);
    EXPECT_EQ(imageRotatedByDegrees(picture, 90)->metadata(), picture->metadata());
    EXPECT_EQ(imageByScalingProportionallyToMinimumSize(picture, PixelSize{5, 5})->metadata(), picture->metadata());
    EXPECT_EQ(imageAtRect(picture, PixelRect{0, 0, 3, 3})->metadata(), picture->metadata());
}
