// Finished pictures written as JPEG at a high quality keep their colour at
// full resolution, so the date stamp's digits and coloured edges survive.
#include <gtest/gtest.h>

#include "edits/EditsSupport.h"
#include "platform/image/JpegCodec.h"
#include "platform/image/PngCodec.h"

using namespace halvane;
using namespace halvane::test;

namespace {

// The sampling factors (h << 4 | v) of each component, from the frame header.
std::vector<int> samplingFactors(const std::string& jpeg) {
    size_t at = 2;
    while (at + 4 <= jpeg.size() && uint8_t(jpeg[at]) == 0xFF) {
        const int marker = uint8_t(jpeg[at + 1]);
        const size_t length = (uint8_t(jpeg[at + 2]) << 8) | uint8_t(jpeg[at + 3]);
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            std::vector<int> factors;
            const int components = uint8_t(jpeg[at + 9]);
            for (int c = 0; c < components; ++c) factors.push_back(uint8_t(jpeg[at + 10 + 3 * c + 1]));
            return factors;
        }
        at += 2 + length;
    }
    return {};
}

} // namespace

TEST(FullChroma, FromQualityPointNineTheChromaIsNotSubsampled) {
    const BitmapRef picture = scene(64, 48);
    const struct {
        double quality;
        std::vector<int> factors;
    } cases[] = {
        {1.0, {0x11, 0x11, 0x11}}, {0.95, {0x11, 0x11, 0x11}}, {kFullChromaQuality, {0x11, 0x11, 0x11}},
        {0.89, {0x22, 0x11, 0x11}}, {0.5, {0x22, 0x11, 0x11}},  {0.1, {0x22, 0x11, 0x11}},
    };
    for (const auto& c : cases) {
        auto jpeg = encodeJpeg(*picture, c.quality);
        ASSERT_TRUE(jpeg);
        EXPECT_EQ(samplingFactors(*jpeg), c.factors) << "quality " << c.quality;
        // The writer that streams rows gives the same file.
        JpegRowWriter writer;
        ASSERT_TRUE(writer.start(picture->width(), picture->height(), c.quality, nullptr, nullptr));
        ASSERT_TRUE(writer.write(picture->data(), picture->rowBytes(), picture->height(), nullptr));
        auto streamed = writer.finish(nullptr);
        ASSERT_TRUE(streamed);
        EXPECT_EQ(std::string(*streamed), *jpeg) << "quality " << c.quality;
    }
}

TEST_F(EditsTest, TheDateDigitsOfAQualityOneJpegMatchThePngCopy) {
    // A plain grey photograph: only the stamp has colour and edges.
    auto grey = Bitmap::createUninitialized(900, 600);
    for (int y = 0; y < grey->height(); ++y)
        for (int x = 0; x < grey->width(); ++x) {
            uint8_t* p = grey->pixel(x, y);
            p[0] = p[1] = p[2] = 96, p[3] = 255;
        }
    const std::string photo = work_.file("grey.png");
    putFile(photo, *encodePng(*grey));
    ASSERT_EQ(run({"--date", "--png", "-o", work_.file("stamped.png"), photo}), 0) << err_.str();
    auto png = decodeImageFile(work_.file("stamped.png"));
    ASSERT_TRUE(png);
    const int w = png->width(), h = png->height();
    const int x0 = w * 3 / 5, y0 = h * 4 / 5;
    int orange = 0;
    for (int y = y0; y < h; ++y)
        for (int x = x0; x < w; ++x) {
            const uint8_t* p = png->pixel(x, y);
            if (p[0] > 200 && p[1] > 120 && p[1] < 200 && p[2] < 60) ++orange;
        }
    ASSERT_GT(orange, 200) << "the stamp is not where it is looked for";

    const struct {
        const char* quality;
        int worst;  // at most this many levels from the PNG
    } fine[] = {{"1.0", 6}, {"0.95", 30}, {"0.9", 60}};
    for (const auto& c : fine) {
        const std::string jpeg = work_.file(std::string("stamped-") + c.quality + ".jpg");
        ASSERT_EQ(run({"--date", "--jpeg", c.quality, "-o", jpeg, photo}), 0) << err_.str();
        auto decoded = decodeImageFile(jpeg);
        ASSERT_TRUE(decoded);
        EXPECT_LE(largestDifference(*decoded, *png, x0, y0, w, h), c.worst) << "quality " << c.quality;
    }
    // Below 0.9 the chroma is halved as before, and the digits' edges show it.
    ASSERT_EQ(run({"--date", "--jpeg", "0.85", "-o", work_.file("halved.jpg"), photo}), 0) << err_.str();
    EXPECT_GT(largestDifference(*decodeImageFile(work_.file("halved.jpg")), *png, x0, y0, w, h), 90);
}
