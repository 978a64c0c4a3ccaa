// Grain canvases tiled from the texture of an ISO.
#include <cstring>

#include <gtest/gtest.h>

#include "foundation/Util.h"
#include "platform/Paths.h"
#include "platform/image/PngCodec.h"
#include "support/TestSupport.h"

using namespace halvane;

TEST(UtilGrain, SuffixIsTheNearestTextureScaleWithTiesToTheSmaller) {
    struct Case {
        double scale;
        const char* suffix;
    } cases[] = {{1.0, ""},    {1.5, ""},      {0.9, ""},      {0.875, "_75"}, {0.75, "_75"}, {0.7, "_75"},
                 {0.625, "_50"}, {0.5, "_50"}, {0.375, "_25"}, {0.25, "_25"},  {0.2, "_25"},  {0.125, ""},
                 {0.1, ""},    {0.0, ""}};
    for (const auto& c : cases) EXPECT_EQ(Util::grainSuffixForScale(c.scale), c.suffix) << c.scale;
}

TEST(UtilGrain, TilesFromTheTopLeftWithoutScalingAndIsClearWithoutTexture) {
    test::TempDir resources;
    auto texture = Bitmap::create(512, 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            uint8_t* p = texture->pixel(x, y);
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = uint8_t((x >> 8) | ((y >> 8) << 1));
            p[3] = 255;
        }
    test::writeFile(resources.file("grain_777.png"), *encodePng(*texture));
    Paths::setResourceFolder(resources.path());

    auto canvas = Util::createGrainImageWithSize(1000, 750, 777, 1.0);
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->width(), 1000);
    EXPECT_EQ(canvas->height(), 750);
    struct Probe {
        int x, y, tx, ty;
    } probes[] = {{0, 0, 0, 0}, {511, 511, 511, 511}, {512, 0, 0, 0}, {999, 749, 487, 237}, {700, 600, 188, 88}};
    for (const auto& p : probes)
        EXPECT_EQ(std::memcmp(canvas->pixel(p.x, p.y), texture->pixel(p.tx, p.ty), 4), 0) << p.x << "," << p.y;

    auto clear = Util::createGrainImageWithSize(10, 10, 12345, 1.0);
    ASSERT_TRUE(clear);
    for (size_t i = 0; i < clear->byteCount(); ++i) ASSERT_EQ(clear->data()[i], 0);
    Paths::setResourceFolder("");
}
