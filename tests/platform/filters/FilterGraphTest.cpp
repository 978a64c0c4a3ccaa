// Images, filters and contexts as callers use them: identity settings, extents,
// refusal of bad input, and the shared context across threads.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>
#include <thread>

#include "FilterTestSupport.h"

using namespace halvane;
using namespace halvane::test;
using ref::Px;

namespace {

bool sameBytes(const Bitmap& a, const Bitmap& b) {
    return a.width() == b.width() && a.height() == b.height() && std::memcmp(a.data(), b.data(), a.byteCount()) == 0;
}

struct IdentityCase {
    const char* what;
    std::string filter;
    std::vector<Param> params;
};
void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.what; }


class IdentitySettings : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(IdentitySettings, LeaveEveryByteAsItWas) {
    const IdentityCase& c = GetParam();
    auto bitmap = testBitmap(70, 50, 21);
    auto image = CIImage::imageWithCGImage(bitmap);
    std::vector<Param> params = c.params;
    params.emplace_back("inputImage", image);
    auto out = applyFilter(c.filter, params);
    ASSERT_NE(out, nullptr) << c.what;
    EXPECT_EQ(out->extent(), image->extent()) << c.what;
    auto rendered = CIContext::context()->createCGImage(out, out->extent());
    ASSERT_NE(rendered, nullptr);
    EXPECT_TRUE(sameBytes(*rendered, *bitmap)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Filters, IdentitySettings,
    ::testing::Values(IdentityCase{"exposure 0", "CIExposureAdjust", {{"inputEV", 0.0f}}},
                      IdentityCase{"colour controls defaults", "CIColorControls", {}},
                      IdentityCase{"contrast 1 saturation 1", "CIColorControls", {{"inputContrast", 1.0f}, {"inputSaturation", 1.0f}}},
                      IdentityCase{"vibrance 0", "CIVibrance", {}},
                      IdentityCase{"temperature defaults", "CITemperatureAndTint", {}},
                      IdentityCase{"same neutral and target", "CITemperatureAndTint",
                                   {{"inputNeutral", CIVector::vectorWithX(5000, 12)}, {"inputTargetNeutral", CIVector::vectorWithX(5000, 12)}}},
                      IdentityCase{"vignette intensity 0", "CIVignette", {{"inputRadius", 0.5f}}},
                      IdentityCase{"highlight 1 shadow 0", "CIHighlightShadowAdjust", {}},
                      IdentityCase{"sharpness 0", "CISharpenLuminance", {{"inputSharpness", 0.0f}}},
                      IdentityCase{"straighten 0", "CIStraightenFilter", {}},
                      IdentityCase{"crop to the full extent", "CICrop", {{"inputRectangle", CIVector::vectorWithCGRect(CIRect::make(0, 0, 70, 50))}}},
                      IdentityCase{"crop beyond the extent", "CICrop", {{"inputRectangle", CIVector::vectorWithCGRect(CIRect::make(-5, -5, 100, 100))}}},
                      IdentityCase{"identity cube", "CIColorCube", {{"inputCubeDimension", 64.0f}, {"inputCubeData", identityCube(64)}}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Images, BitmapRowsMapToYUpRows) {
    auto bitmap = testBitmap(3, 4, 8, true);
    auto image = CIImage::imageWithCGImage(bitmap);
    EXPECT_EQ(image->extent(), CIRect::make(0, 0, 3, 4));
    // Core Image row y = 0 is the bitmap's last row.
    Px p = renderPixel(image, 1, 0);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(p[size_t(c)], bitmap->pixel(1, 3)[c] / 255.0, 1e-6);
}

TEST(Images, BlendExtentsFollowTheirInputs) {
    auto a = CIImage::imageWithCGImage(testBitmap(10, 10, 1))->imageByCroppingToRect(CIRect::make(2, 2, 5, 5));
    auto b = CIImage::imageWithCGImage(testBitmap(10, 10, 2))->imageByCroppingToRect(CIRect::make(4, 0, 6, 3));
    auto red = applyFilter("CIConstantColorGenerator", {});
    EXPECT_EQ(applyFilter("CIOverlayBlendMode", {{"inputImage", a}, {"inputBackgroundImage", b}})->extent(),
              CIRect::make(2, 0, 8, 7));
    // A constant mask is cut to the finite pictures it blends.
    EXPECT_EQ(applyFilter("CIBlendWithMask", {{"inputImage", a}, {"inputBackgroundImage", b}, {"inputMaskImage", red}})->extent(),
              CIRect::make(2, 0, 8, 7));
    // A constant picture as a blend input spreads everywhere; a finite mask cuts it.
    EXPECT_TRUE(applyFilter("CIScreenBlendMode", {{"inputImage", red}, {"inputBackgroundImage", b}})->extent().isInfinite());
    EXPECT_EQ(applyFilter("CIBlendWithMask", {{"inputImage", red}, {"inputBackgroundImage", b}, {"inputMaskImage", a}})->extent(),
              CIRect::make(2, 0, 8, 7));
    // The attribute default colour is opaque red.
    Px p = renderPixel(red, 5, 5);
    EXPECT_EQ(p, (Px{1, 0, 0, 1}));
}

TEST(Images, OutsideItsExtentAnImageIsClear) {
    auto a = CIImage::imageWithCGImage(testBitmap(4, 4, 1, true))->imageByCroppingToRect(CIRect::make(1, 1, 2, 2));
    auto v = renderFloat(a, CIRect::make(0, 0, 4, 4));
    // Row 0 of the float output is Core Image row 3: clear; row 1 column 1 lies inside.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(v[size_t(c)], 0.0f);
    EXPECT_GT(v[size_t((1 * 4 + 1) * 4 + 3)], 0.0f);
    // A blend reads the missing side as clear: overlay over nothing is the source.
    auto b = CIImage::imageWithCGImage(testBitmap(4, 4, 2, true));
    auto blended = applyFilter("CIScreenBlendMode", {{"inputImage", b}, {"inputBackgroundImage", a}});
    EXPECT_EQ(renderPixel(blended, 0, 0), renderPixel(b, 0, 0));
}

TEST(Context, RendersTheIntegralRectangleInsideTheExtent) {
    auto bitmap = testBitmap(4, 4, 9, true);
    auto image = CIImage::imageWithCGImage(bitmap);
    auto ctx = CIContext::context();
    auto part = ctx->createCGImage(image, CIRect::make(0.5, 0.5, 2.2, 1.1));
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(part->width(), 3);
    ASSERT_EQ(part->height(), 2);
    // Its top-left is Core Image (0, 1), bitmap row 2.
    EXPECT_EQ(std::memcmp(part->pixel(0, 0), bitmap->pixel(0, 2), 12), 0);
    auto clipped = ctx->createCGImage(image, CIRect::make(-10, -10, 12, 100));
    ASSERT_NE(clipped, nullptr);
    EXPECT_EQ(clipped->width(), 2);
    EXPECT_EQ(clipped->height(), 4);
}

TEST(Context, WideAndTallRendersMatchTheReferenceAcrossTiles) {
    auto bitmap = testBitmap(2100, 300, 31);
    auto image = CIImage::imageWithCGImage(bitmap);
    auto sharpened = applyFilter("CISharpenLuminance", {{"inputImage", applyFilter("CIExposureAdjust", {{"inputImage", image}, {"inputEV", 0.3f}})}});
    auto got = CIContext::context()->createCGImage(sharpened, sharpened->extent());
    auto want = ref::sharpenLuminance(
        mapPixels(ref::fromBitmap(*bitmap), [](const Px& p, int, int) { return ref::exposure(p, 0.3); }), 0.4, 1.69);
    std::string where;
    EXPECT_LE(maxByteDifference(*got, want, &where), 1) << where;
}

struct BadCase {
    const char* what;
    std::function<CIImageRef()> build;
    bool yieldsImage;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.what; }


class BadInput : public ::testing::TestWithParam<BadCase> {};

CIImageRef smallImage() { return CIImage::imageWithCGImage(testBitmap(16, 12, 4)); }

TEST_P(BadInput, IsLoggedAndNeverCrashes) {
    const BadCase& c = GetParam();
    LogCapture log;
    CIImageRef out = c.build();
    EXPECT_EQ(out != nullptr, c.yieldsImage) << c.what;
    EXPECT_FALSE(log.lines().empty()) << c.what << ": no log line";
    if (out && !out->extent().isInfinite() && !out->extent().isEmpty()) {
        auto r = CIContext::context()->createCGImage(out, out->extent());
        EXPECT_NE(r, nullptr) << c.what;
    }
}

CIImageRef cube(float dimension, CIFloatData data) {
    return applyFilter("CIColorCube", {{"inputImage", smallImage()}, {"inputCubeDimension", dimension}, {"inputCubeData", data}});
}

INSTANTIATE_TEST_SUITE_P(
    Filters, BadInput,
    ::testing::Values(
        BadCase{"cube data of the wrong size", [] { return cube(4, identityCube(3)); }, false},
        BadCase{"cube dimension below 2", [] { return cube(1, std::make_shared<std::vector<float>>(4)); }, false},
        BadCase{"cube dimension above 128", [] { return cube(129, identityCube(2)); }, false},
        BadCase{"fractional cube dimension", [] { return cube(2.5f, identityCube(2)); }, false},
        BadCase{"cube without data", [] { return applyFilter("CIColorCube", {{"inputImage", smallImage()}}); }, false},
        BadCase{"not-a-number keeps the previous value",
                [] { return applyFilter("CIExposureAdjust", {{"inputImage", smallImage()}, {"inputEV", std::nanf("")}}); }, true},
        BadCase{"infinite number", [] { return applyFilter("CIVignette", {{"inputImage", smallImage()}, {"inputIntensity", HUGE_VALF}}); }, true},
        BadCase{"huge exposure is held to a range",
                [] { return applyFilter("CIExposureAdjust", {{"inputImage", smallImage()}, {"inputEV", 1e30f}}); }, true},
        BadCase{"zero kelvin", [] { return applyFilter("CITemperatureAndTint", {{"inputImage", smallImage()}, {"inputNeutral", CIVector::vectorWithX(0, 0)}}); }, true},
        BadCase{"huge sharpen radius",
                [] { return applyFilter("CISharpenLuminance", {{"inputImage", smallImage()}, {"inputRadius", 1e6f}}); }, true},
        BadCase{"zero-size crop",
                [] { return applyFilter("CICrop", {{"inputImage", smallImage()}, {"inputRectangle", CIVector::vectorWithCGRect(CIRect::make(1, 1, 0, 5))}}); }, false},
        BadCase{"negative crop",
                [] { return applyFilter("CICrop", {{"inputImage", smallImage()}, {"inputRectangle", CIVector::vectorWithCGRect(CIRect::make(1, 1, -3, 5))}}); }, false},
        BadCase{"crop with a two-component vector",
                [] { return applyFilter("CICrop", {{"inputImage", smallImage()}, {"inputRectangle", CIVector::vectorWithX(3, 3)}}); }, false},
        BadCase{"vignette of an infinite image",
                [] { return applyFilter("CIVignette", {{"inputImage", applyFilter("CIConstantColorGenerator", {})}, {"inputIntensity", 1.0f}}); }, false},
        BadCase{"straighten of an infinite image",
                [] { return applyFilter("CIStraightenFilter", {{"inputImage", applyFilter("CIConstantColorGenerator", {})}, {"inputAngle", 0.3f}}); }, false},
        BadCase{"unknown filter", [] { return applyFilter("CIGaussianBlur", {{"inputImage", smallImage()}}); }, false},
        BadCase{"unknown key is ignored",
                [] { return applyFilter("CIExposureAdjust", {{"inputImage", smallImage()}, {"inputAngle", 1.0f}}); }, true},
        BadCase{"wrong kind of value is ignored",
                [] { return applyFilter("CIExposureAdjust", {{"inputImage", smallImage()}, {"inputEV", CIVector::vectorWithX(1, 2)}}); }, true},
        BadCase{"no bitmap", [] { return CIImage::imageWithCGImage(nullptr); }, false},
        BadCase{"zero-size camera frame",
                [] {
                    static uint8_t pixels[16];
                    return CIImage::imageWithCVPixelBuffer(pixels, 0, 4, 16, nullptr);
                },
                false},
        BadCase{"camera frame with short rows",
                [] {
                    static uint8_t pixels[64];
                    return CIImage::imageWithCVPixelBuffer(pixels, 4, 4, 8, nullptr);
                },
                false},
        BadCase{"float data too short", [] { return CIImage::imageWithBitmapData(std::make_shared<std::vector<float>>(7), 2, 1); }, false}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(BadInput, MissingInputsGiveNoImageAndRenderNothing) {
    for (const char* name : {"CIColorCube", "CIOverlayBlendMode", "CIScreenBlendMode", "CIBlendWithMask", "CIExposureAdjust",
                             "CIColorControls", "CIVibrance", "CISharpenLuminance", "CITemperatureAndTint", "CIVignette",
                             "CIHighlightShadowAdjust", "CIStraightenFilter", "CICrop"}) {
        auto f = CIFilter::filterWithName(name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(f->outputImage(), nullptr) << name;
    }
    auto blend = CIFilter::filterWithName("CIBlendWithMask");
    blend->setValue(smallImage(), "inputImage");
    blend->setValue(smallImage(), "inputBackgroundImage");
    EXPECT_EQ(blend->outputImage(), nullptr);
    blend->setValue(smallImage(), "inputMaskImage");
    EXPECT_NE(blend->outputImage(), nullptr);
    blend->setValue(CIImageRef(), "inputMaskImage");
    EXPECT_EQ(blend->outputImage(), nullptr);

    LogCapture log;
    EXPECT_EQ(CIContext::context()->createCGImage(nullptr, CIRect::make(0, 0, 4, 4)), nullptr);
    EXPECT_FALSE(log.lines().empty());
}

TEST(BadInput, HugeOrInfiniteAreasAreRefused) {
    LogCapture log;
    auto red = applyFilter("CIConstantColorGenerator", {});
    auto ctx = CIContext::context();
    EXPECT_EQ(ctx->createCGImage(red, red->extent()), nullptr);
    auto huge = red->imageByCroppingToRect(CIRect::make(-1e12, -1e12, 2e12, 2e12));
    ASSERT_NE(huge, nullptr);
    EXPECT_FALSE(huge->extent().isInfinite());
    EXPECT_EQ(ctx->createCGImage(huge, huge->extent()), nullptr);
    EXPECT_EQ(ctx->createCGImage(red, CIRect::make(0, 0, 70000, 70000)), nullptr);
    EXPECT_GE(log.lines().size(), 3u);
    // A huge crop of a finite picture is just the picture.
    auto small = smallImage();
    EXPECT_EQ(small->imageByCroppingToRect(CIRect::make(-1e12, -1e12, 2e12, 2e12))->extent(), small->extent());
}

TEST(Filters, UnsetKeysTakeTheFilterDefaults) {
    auto f = CIFilter::filterWithName("CIExposureAdjust");
    EXPECT_EQ(std::get<float>(f->valueForKey("inputEV")), 0.5f);
    f->setValue(-1, "inputEV");
    EXPECT_EQ(std::get<float>(f->valueForKey("inputEV")), -1.0f);
    f->setDefaults();
    f->setValue(pixelImage({0.25, 0.25, 0.25, 1}), "inputImage");
    EXPECT_NEAR(renderPixel(f->outputImage())[0], 0.25 * std::sqrt(2.0), 1e-6);
    auto crop = CIFilter::filterWithName("CICrop");
    EXPECT_EQ(std::get<CIVector>(crop->valueForKey("inputRectangle")).CGRectValue(), CIRect::make(0, 0, 300, 300));
    EXPECT_EQ(std::get<float>(CIFilter::filterWithName("CISharpenLuminance")->valueForKey("inputRadius")), 1.69f);
}

TEST(Filters, CubeDataIsSharedNotCopied) {
    auto data = identityCube(8);
    auto f = CIFilter::filterWithName("CIColorCube");
    f->setValue(data, "inputCubeData");
    EXPECT_EQ(std::get<CIFloatData>(f->valueForKey("inputCubeData")).get(), data.get());
}

TEST(SharedContext, IsMadeOnceUntilReset) {
    auto a = CIContext::sharedContext();
    EXPECT_EQ(CIContext::sharedContext(), a);
    std::weak_ptr<CIContext> weak = a;
    a.reset();
    CIContext::resetSharedContext();
    EXPECT_TRUE(weak.expired());
    auto b = CIContext::sharedContext();
    EXPECT_NE(b, nullptr);
}

TEST(SharedContext, BackgroundRenderSurvivesAReset) {
    auto bitmap = testBitmap(900, 700, 41, true);
    auto image = applyFilter("CISharpenLuminance", {{"inputImage", CIImage::imageWithCGImage(bitmap)}, {"inputRadius", 4.0f}});
    auto expected = CIContext::context()->createCGImage(image, image->extent());

    std::weak_ptr<CIContext> used;
    std::promise<void> started;
    auto render = std::async(std::launch::async, [&] {
        auto ctx = CIContext::sharedContext();
        used = ctx;
        started.set_value();
        return ctx->createCGImage(image, image->extent());
    });
    started.get_future().wait();
    for (int i = 0; i < 20; ++i) {
        CIContext::resetSharedContext();
        auto fresh = CIContext::sharedContext();
        // The main thread may render meanwhile through the new context.
        EXPECT_NE(fresh->createCGImage(image, CIRect::make(0, 0, 64, 64)), nullptr);
    }
    CIContext::resetSharedContext();
    BitmapRef got = render.get();
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(sameBytes(*got, *expected));
    EXPECT_TRUE(used.expired());
}

TEST(SharedContext, ImagesOutliveTheirSources) {
    // A camera frame's owner stays alive as long as an image uses it.
    auto frame = std::make_shared<std::vector<uint8_t>>(8 * 8 * 4, 200);
    std::weak_ptr<std::vector<uint8_t>> weak = frame;
    auto image = CIImage::imageWithCVPixelBuffer(frame->data(), 8, 8, 32, frame);
    frame.reset();
    EXPECT_FALSE(weak.expired());
    auto r = CIContext::sharedContext()->createCGImage(image, image->extent());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->pixel(7, 7)[0], 200);
    image.reset();
    EXPECT_TRUE(weak.expired());
}

// A chain of layers, each taking the pixels the one before wrote.
using Step = std::function<CIImageRef(const CIImageRef&)>;

struct ChainCase {
    const char* what;
    int width, height;
    std::vector<Step> steps;
};
void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.what; }

class ChainRender : public ::testing::TestWithParam<ChainCase> {};

Step filmLook(int w, int h) {
    auto grain = CIImage::imageWithCGImage(testBitmap(w, h, 77, true));
    auto table = makeCube(17, [](int r, int g, int b) { return ref::Px{b / 16.0, r / 16.0, (g * g) / 256.0, 1.0}; });
    return [grain, table](const CIImageRef& in) {
        auto cube = applyFilter("CIColorCube", {{"inputImage", in}, {"inputCubeDimension", 17.0f}, {"inputCubeData", table}});
        return applyFilter("CIOverlayBlendMode", {{"inputImage", cube}, {"inputBackgroundImage", grain}});
    };
}

Step texture(int w, int h, float strength) {
    auto tex = CIImage::imageWithCGImage(testBitmap(w, h, 5));
    return [tex, strength](const CIImageRef& in) {
        auto screen = applyFilter("CIScreenBlendMode", {{"inputImage", in}, {"inputBackgroundImage", tex}});
        auto mask = applyFilter("CIConstantColorGenerator", {{"inputColor", CIColor{strength, strength, strength, 1.0}}});
        return applyFilter("CIBlendWithMask", {{"inputImage", screen}, {"inputBackgroundImage", in}, {"inputMaskImage", mask}});
    };
}

Step named(const char* filter, std::vector<Param> params) {
    return [filter, params](const CIImageRef& in) {
        std::vector<Param> all = params;
        all.push_back({"inputImage", in});
        return applyFilter(filter, all);
    };
}

TEST_P(ChainRender, GivesEveryStepTheBytesOfRenderingOneAfterTheOther) {
    const ChainCase& c = GetParam();
    auto start = CIImage::imageWithCGImage(testBitmap(c.width, c.height, 12));
    auto ctx = CIContext::context();

    std::vector<BitmapRef> oneByOne;
    CIImageRef image = start;
    for (const Step& step : c.steps) {
        oneByOne.push_back(ctx->createCGImage(step(image)));
        ASSERT_NE(oneByOne.back(), nullptr);
        image = CIImage::imageWithCGImage(oneByOne.back());
    }

    // Every bitmap starts with bytes no step writes, so a skipped tile shows.
    std::vector<BitmapRef> chained;
    std::vector<CIImageRef> graphs;
    std::vector<Bitmap*> into;
    image = start;
    for (const Step& step : c.steps) {
        graphs.push_back(step(image));
        chained.push_back(Bitmap::createUninitialized(c.width, c.height));
        std::memset(chained.back()->data(), 0x5a, chained.back()->byteCount());
        into.push_back(chained.back().get());
        image = CIImage::imageWithCGImage(chained.back());
    }
    ASSERT_TRUE(ctx->renderChainInto(graphs, into));
    for (size_t k = 0; k < c.steps.size(); ++k) EXPECT_TRUE(sameBytes(*chained[k], *oneByOne[k])) << "step " << k;
}

INSTANTIATE_TEST_SUITE_P(
    PointLayers, ChainRender,
    ::testing::Values(
        ChainCase{"film, textures and adjustments over wide tiles", 1100, 37,
                  {filmLook(1100, 37), texture(1100, 37, 0.8f), named("CIExposureAdjust", {{"inputEV", 0.3f}}),
                   named("CIColorControls", {{"inputContrast", 1.1f}}), texture(1100, 37, 0.35f),
                   named("CIVignette", {{"inputRadius", 1.0f}, {"inputIntensity", 0.75f}})}},
        ChainCase{"a blur first, then point layers on square tiles", 300, 270,
                  {named("CISharpenLuminance", {{"inputSharpness", 0.6f}}), named("CIVibrance", {{"inputAmount", 0.5f}}),
                   named("CIExposureAdjust", {{"inputEV", -0.7f}})}},
        ChainCase{"a single step", 5, 3, {named("CIExposureAdjust", {{"inputEV", 1.0f}})}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(ChainRender, RefusesPicturesAndBitmapsOfOtherSizes) {
    auto start = CIImage::imageWithCGImage(testBitmap(20, 10, 3));
    auto ctx = CIContext::context();
    auto right = Bitmap::createUninitialized(20, 10), wrong = Bitmap::createUninitialized(10, 20);
    EXPECT_FALSE(ctx->renderChainInto({start}, {wrong.get()}));
    EXPECT_FALSE(ctx->renderChainInto({start, start}, {right.get()}));
    EXPECT_FALSE(ctx->renderChainInto({start->imageByCroppingToRect(CIRect::make(2, 2, 18, 8))}, {right.get()}));
    EXPECT_FALSE(ctx->renderChainInto({}, {}));
    EXPECT_TRUE(ctx->renderChainInto({start}, {right.get()}));
}

} // namespace
