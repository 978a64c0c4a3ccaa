#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/image/ImageCodec.h"
#include "platform/image/PngCodec.h"
#include "support/TestSupport.h"

using namespace halvane;

namespace {

// A smooth opaque picture with a little structure, so JPEG has real work.
BitmapRef makePhoto(int w, int h) {
    auto b = Bitmap::create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = b->pixel(x, y);
            p[0] = uint8_t(x * 255 / std::max(1, w - 1));
            p[1] = uint8_t(y * 255 / std::max(1, h - 1));
            p[2] = uint8_t(128 + 60 * std::sin(x * 0.05) * std::cos(y * 0.05));
            p[3] = 255;
        }
    return b;
}

double meanAbsDifference(const Bitmap& a, const Bitmap& b) {
    double sum = 0;
    for (size_t i = 0; i < a.byteCount(); ++i) sum += std::abs(int(a.data()[i]) - int(b.data()[i]));
    return sum / double(a.byteCount());
}

} // namespace

TEST(ImageCodec, JpegRoundTripStaysClose) {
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
}

TEST(ImageCodec, PngRoundTripIsExact) {
    auto photo = makePhoto(33, 20);
    photo->pixel(3, 4)[3] = 0;
    photo->pixel(3, 4)[0] = photo->pixel(3, 4)[1] = photo->pixel(3, 4)[2] = 0;
    auto png = encodePng(*photo);
    ASSERT_TRUE(png);
    std::string reason;
    auto back = decodeImage(*png, &reason);
    ASSERT_TRUE(back) << reason;
    EXPECT_EQ(meanAbsDifference(*photo, *back), 0.0);
}
