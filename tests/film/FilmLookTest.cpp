// The colour cube made from a lookup picture and the film look composition.
#include <gtest/gtest.h>

#include "film/FilmLook.h"
#include "foundation/Util.h"
#include "platform/Paths.h"
#include "platform/Log.h"
#include "platform/filters/CIContext.h"
#include "support/TestSupport.h"

using namespace halvane;

using test::identityLutImage;

// Both accepted sizes hold 64³ = 262144 pixels. 500x512 (256000) and 512x256 (131072) don't, and
// are refused.
TEST(FilmLook, GridRuleAcceptsSquareGridsOnly) {
    struct Case {
        int width, height;
        bool accepted;
    } cases[] = {{512, 512, true}, {500, 512, false}, {512, 256, false}, {4096, 64, true}};
    for (const auto& c : cases) {
        LogCapture log;
        auto lut = Bitmap::create(c.width, c.height);
        // A refused picture gives a null cube and logs "Invalid colorLUT". An accepted one logs
        // nothing of the kind.
        EXPECT_EQ(FilmLook::cubeDataFromLUTImage(*lut, 64) != nullptr, c.accepted) << c.width << "x" << c.height;
        EXPECT_EQ(log.contains("Invalid colorLUT"), !c.accepted);
    }
}

TEST(FilmLook, IdentityLutGivesIdentityCubeAndLeavesColoursUnchanged) {
    auto cube = FilmLook::cubeDataFromLUTImage(*identityLutImage(64, 8, 8), 64);
    ASSERT_TRUE(cube);
    // One entry per cube point, four floats each (RGBA): 64·64·64·4 = 1048576.
    ASSERT_EQ(cube->size(), size_t(64 * 64 * 64 * 4));
    // The index is (blue·64 + green)·64 + red, so red changes fastest. Red 63 is the top of the
    // range and reads back as 1.0.
    const float* e = cube->data() + ((0 * 64 + 0) * 64 + 63) * 4;  // red 63, green 0, blue 0
    EXPECT_EQ(e[0], 1.0f);
    EXPECT_EQ(e[1], 0.0f);
    EXPECT_EQ(e[2], 0.0f);
    EXPECT_EQ(e[3], 1.0f);

    auto photo = Bitmap::createUninitialized(64, 48);
    // Colour bytes follow i·37 mod 256 to spread over the whole range, while every fourth byte is
    // 255 for opaque alpha.
    for (size_t i = 0; i < photo->byteCount(); ++i) photo->data()[i] = (i % 4 == 3) ? 255 : uint8_t(i * 37 % 256);
    auto filter = CIFilter::filterWithName("CIColorCube");
    filter->setValue(cube, "inputCubeData");
    filter->setValue(64, "inputCubeDimension");
    filter->setValue(CIImage::imageWithCGImage(photo), "inputImage");
    auto out = CIContext::context()->createCGImage(filter->outputImage());
    ASSERT_TRUE(out);
    // The identity cube leaves each byte within 1 of its input, which allows for float rounding.
    for (size_t i = 0; i < photo->byteCount(); ++i) ASSERT_NEAR(out->data()[i], photo->data()[i], 1) << i;
}

TEST(FilmLook, MidGreyGrainLeavesTheCubeOutputAndBrightGrainLightens) {
    auto cube = FilmLook::cubeDataFromLUTImage(*identityLutImage(16, 4, 4), 16);
    auto filter = CIFilter::filterWithName("CIColorCube");
    filter->setValue(cube, "inputCubeData");
    filter->setValue(16, "inputCubeDimension");
    auto photo = Bitmap::create(4, 1);
    for (int x = 0; x < 4; ++x) {
        uint8_t v = uint8_t(40 + 50 * x);
        uint8_t* p = photo->pixel(x, 0);
        p[0] = p[1] = p[2] = v;
        p[3] = 255;
    }
    auto grain = Bitmap::create(4, 1);
    for (int x = 0; x < 4; ++x) {
        uint8_t* p = grain->pixel(x, 0);
        // The first two grain pixels are mid-grey (128) and the last two are brighter (200).
        p[0] = p[1] = p[2] = x < 2 ? 128 : 200;
        p[3] = 255;
    }
    auto out = CIContext::context()->createCGImage(
        FilmLook::applyFilmLook(filter, CIImage::imageWithCGImage(photo), CIImage::imageWithCGImage(grain)));
    ASSERT_TRUE(out);
    // Under mid-grey grain the cube output (40 and 90) comes through unchanged. Under 200 the
    // values rise more than 10 above the inputs 140 and 190.
    EXPECT_NEAR(out->pixel(0, 0)[0], 40, 1);
    EXPECT_NEAR(out->pixel(1, 0)[0], 90, 1);
    EXPECT_GT(out->pixel(2, 0)[0], 140 + 10);
    EXPECT_GT(out->pixel(3, 0)[0], 190 + 10);
}

TEST(FilmLook, OriginalIsGrainlessWithoutALogLineWhileAMissingTextureIsLogged) {
    // The empty resource folder means every grain texture lookup fails.
    test::TempDir resources;  // holds no grain textures at all
    Paths::setResourceFolder(resources.path());
    struct Case {
        int iso;
        bool logged;
    } cases[] = {{0, false}, {400, true}, {7, true}};
    auto cube = FilmLook::cubeDataFromLUTImage(*identityLutImage(16, 4, 4), 16);
    auto photo = Bitmap::create(6, 2);
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 2; ++y) {
            uint8_t* p = photo->pixel(x, y);
            p[0] = uint8_t(30 * x), p[1] = uint8_t(200 - 20 * x), p[2] = uint8_t(100 + y * 50), p[3] = 255;
        }
    for (const auto& c : cases) {
        LogCapture log;
        auto grain = Util::createGrainImageWithSize(6, 2, c.iso, 1.0);
        ASSERT_TRUE(grain);
        // Without a texture, the grain image is all zero bytes, whatever the ISO.
        for (size_t i = 0; i < grain->byteCount(); ++i) ASSERT_EQ(grain->data()[i], 0) << c.iso;
        EXPECT_EQ(log.contains("No grain texture grain_" + std::to_string(c.iso) + ".png"), c.logged) << c.iso;
        // For ISO 0, no log line mentions grain at all.
        EXPECT_EQ(log.contains("grain"), c.logged) << c.iso;

        // The look then shows the cube's colours unchanged.
        auto filter = CIFilter::filterWithName("CIColorCube");
        filter->setValue(cube, "inputCubeData");
        filter->setValue(16, "inputCubeDimension");
        auto out = CIContext::context()->createCGImage(
            FilmLook::applyFilmLook(filter, CIImage::imageWithCGImage(photo), CIImage::imageWithCGImage(grain)));
        ASSERT_TRUE(out);
        // All-zero grain leaves the cube's output as it is, and the identity cube leaves the
        // photo's colours as they are.
        for (size_t i = 0; i < photo->byteCount(); ++i) ASSERT_NEAR(out->data()[i], photo->data()[i], 1) << c.iso;
    }
    // The resource folder is reset so later tests read their own bundles.
    Paths::setResourceFolder("");
}
