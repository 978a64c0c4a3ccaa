#include <gtest/gtest.h>

#include <cmath>

#include "platform/image/Resample.h"

using namespace halvane;

namespace {

// Horizontal ramp in red, vertical ramp in green, opaque.
BitmapRef ramp(int width, int height, double step) {
    auto b = Bitmap::create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = b->pixel(x, y);
            p[0] = uint8_t(std::lround(x * step)), p[1] = uint8_t(std::lround(y * step)), p[2] = 9, p[3] = 255;
        }
    return b;
}

} // namespace

TEST(Resample, UpAndDownScalingFollowALinearRamp) {
    // A linear ramp stays linear under Catmull-Rom (it reproduces straight
    // lines), so every output pixel is the ramp at its centre's position.
    struct Case {
        int srcW, srcH, dstW, dstH;
    };
    for (const Case c : {Case{40, 30, 160, 120}, Case{40, 30, 97, 31}, Case{200, 150, 25, 19}, Case{64, 64, 64, 7}}) {
        const double step = 200.0 / std::max(c.srcW, c.srcH);
        auto src = ramp(c.srcW, c.srcH, step);
        auto out = resample(*src, c.dstW, c.dstH);
        ASSERT_TRUE(out);
        const double sx = double(c.srcW) / c.dstW, sy = double(c.srcH) / c.dstH;
        // Away from the edges, where the kernel is cut.
        const int marginX = int(std::ceil(2 * std::max(1.0, 1 / sx))) + 1;
        const int marginY = int(std::ceil(2 * std::max(1.0, 1 / sy))) + 1;
        for (int y = marginY; y < c.dstH - marginY; ++y)
            for (int x = marginX; x < c.dstW - marginX; ++x) {
                const double srcX = (x + 0.5) * sx - 0.5, srcY = (y + 0.5) * sy - 0.5;
                ASSERT_NEAR(out->pixel(x, y)[0], srcX * step, 1.01) << c.dstW << " x " << x;
                ASSERT_NEAR(out->pixel(x, y)[1], srcY * step, 1.01) << c.dstH << " y " << y;
                ASSERT_EQ(out->pixel(x, y)[2], 9);
                ASSERT_EQ(out->pixel(x, y)[3], 255);
            }
    }
}

TEST(Resample, PlainPictureStaysPlainAtEverySize) {
    auto src = Bitmap::create(37, 23);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) {
            uint8_t* p = src->pixel(x, y);
            p[0] = 60, p[1] = 120, p[2] = 180, p[3] = 200;
        }
    for (auto [w, h] : {std::pair{300, 200}, {74, 46}, {38, 22}, {5, 3}, {1, 1}, {1000, 7}}) {
        auto out = resample(*src, w, h);
        ASSERT_TRUE(out);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = out->pixel(x, y);
                ASSERT_EQ(p[0], 60);
                ASSERT_EQ(p[1], 120);
                ASSERT_EQ(p[2], 180);
                ASSERT_EQ(p[3], 200);
            }
    }
}

TEST(Resample, RegionIntoPartOfACanvas) {
    auto src = ramp(100, 100, 2.0);
    auto canvas = Bitmap::create(50, 50);
    // Source columns/rows 20..60 into the 20 x 20 square at (10, 5).
    ASSERT_TRUE(resampleInto(*src, 20, 20, 40, 40, *canvas, 10, 5, 20, 20));
    EXPECT_EQ(canvas->pixel(9, 10)[3], 0);
    EXPECT_EQ(canvas->pixel(30, 10)[3], 0);
    EXPECT_EQ(canvas->pixel(10, 5)[3], 255);
    EXPECT_NEAR(canvas->pixel(15, 15)[0], ((5 + 0.5) * 2 + 20 - 0.5) * 2.0, 1.01);
    EXPECT_FALSE(resampleInto(*src, 0, 0, 10, 10, *canvas, 40, 40, 20, 20)); // outside the canvas
    EXPECT_FALSE(resampleInto(*src, 0, 0, 0, 10, *canvas, 0, 0, 5, 5));
}
