// The worked numbers of every filter, through the whole platform (filter ->
// graph -> context), in float.

#include <gtest/gtest.h>

#include "FilterTestSupport.h"
#include "platform/filters/Nodes.h"
#include "platform/filters/WhitePoint.h"

using namespace halvane;
using namespace halvane::test;
using ref::Px;

namespace {

Px grey(double v, double a = 1.0) { return {v * a, v * a, v * a, a}; }

CIFloatData invertingCube() {
    return makeCube(2, [](int i, int j, int k) { return Px{1.0 - i, 1.0 - j, 1.0 - k, 1.0}; });
}

struct PixelCase {
    const char* what;
    std::string filter;
    Px in;
    std::vector<Param> params;
    Px want;
    double tolerance;
};
void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.what; }


class FilterNumbers : public ::testing::TestWithParam<PixelCase> {};

TEST_P(FilterNumbers, MatchWorkedExample) {
    const PixelCase& c = GetParam();
    std::vector<Param> params = c.params;
    params.emplace_back("inputImage", pixelImage(c.in));
    auto out = applyFilter(c.filter, params);
    ASSERT_NE(out, nullptr) << c.what;
    Px got = renderPixel(out);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[size_t(i)], c.want[size_t(i)], c.tolerance) << c.what << " channel " << i;
}

CIVector v2(double x, double y) { return CIVector::vectorWithX(x, y); }

INSTANTIATE_TEST_SUITE_P(
    Worked, FilterNumbers,
    ::testing::Values(
        PixelCase{"exposure +1 doubles encoded values", "CIExposureAdjust", grey(0.25), {{"inputEV", 1.0f}}, grey(0.5), 1e-6},
        PixelCase{"exposure -1", "CIExposureAdjust", grey(0.6), {{"inputEV", -1.0f}}, grey(0.3), 1e-6},
        PixelCase{"exposure is not clamped in float", "CIExposureAdjust", grey(0.8), {{"inputEV", 1.0f}}, {1.6, 1.6, 1.6, 1}, 1e-6},
        PixelCase{"saturation 0 gives Rec.709 grey", "CIColorControls", {1, 0, 0, 1}, {{"inputSaturation", 0.0f}},
                  {0.2126, 0.2126, 0.2126, 1}, 1e-6},
        PixelCase{"greys ignore saturation", "CIColorControls", grey(0.3), {{"inputSaturation", 1.7f}}, grey(0.3), 1e-6},
        PixelCase{"contrast 1.5 on 0.2", "CIColorControls", grey(0.2), {{"inputContrast", 1.5f}}, grey(0.05), 1e-6},
        PixelCase{"contrast pivots on 0.5", "CIColorControls", grey(0.5), {{"inputContrast", 1.5f}}, grey(0.5), 1e-6},
        PixelCase{"brightness 0.1", "CIColorControls", grey(0.3), {{"inputBrightness", 0.1f}}, grey(0.4), 1e-6},
        PixelCase{"contrast before brightness", "CIColorControls", grey(0.6),
                  {{"inputContrast", 2.0f}, {"inputBrightness", 0.1f}}, grey(0.8), 1e-6},
        PixelCase{"vibrance 0.5 on blue", "CIVibrance", {0.2, 0.4, 0.8, 1}, {{"inputAmount", 0.5f}},
                  {0.0945, 0.3736, 0.9319, 1}, 1e-4},
        PixelCase{"vibrance spares skin", "CIVibrance", {0.8, 0.4, 0.2, 1}, {{"inputAmount", 0.5f}},
                  {0.8233, 0.3953, 0.1814, 1}, 1e-4},
        PixelCase{"vibrance leaves grey", "CIVibrance", grey(0.5), {{"inputAmount", 0.5f}}, grey(0.5), 1e-4},
        PixelCase{"vibrance 1 warm", "CIVibrance", {0.6, 0.5, 0.4, 1}, {{"inputAmount", 1.0f}}, {0.6785, 0.5, 0.3215, 1}, 1e-4},
        PixelCase{"vibrance 1 cool", "CIVibrance", {0.4, 0.5, 0.6, 1}, {{"inputAmount", 1.0f}}, {0.2341, 0.5, 0.7659, 1}, 1e-4},
        PixelCase{"negative vibrance desaturates", "CIVibrance", {0.8, 0.4, 0.2, 1}, {{"inputAmount", -0.5f}},
                  {0.6484, 0.4484, 0.3484, 1}, 1e-4},
        PixelCase{"shadow 0.5 lifts 0.2", "CIHighlightShadowAdjust", grey(0.2), {{"inputShadowAmount", 0.5f}}, grey(0.2676), 1e-4},
        PixelCase{"highlight 0 pulls 0.9 down", "CIHighlightShadowAdjust", grey(0.9), {{"inputHighlightAmount", 0.0f}},
                  grey(0.7951), 1e-4},
        PixelCase{"highlight 0.5 on 0.8", "CIHighlightShadowAdjust", grey(0.8), {{"inputHighlightAmount", 0.5f}},
                  grey(0.7976), 1e-4},
        PixelCase{"4000 K to 6500 K turns grey blue", "CITemperatureAndTint", grey(0.5),
                  {{"inputNeutral", v2(4000, 0)}, {"inputTargetNeutral", v2(6500, 0)}}, {0.323, 0.526, 0.931, 1}, 0.01},
        PixelCase{"6500 K to 2000 K turns grey orange", "CITemperatureAndTint", grey(0.5),
                  {{"inputNeutral", v2(6500, 0)}, {"inputTargetNeutral", v2(2000, 0)}}, {1.233, 0.330, 0.008, 1}, 0.01},
        PixelCase{"positive neutral tint shifts magenta", "CITemperatureAndTint", grey(0.5),
                  {{"inputNeutral", v2(6500, 20)}, {"inputTargetNeutral", v2(6500, 0)}}, {0.545, 0.483, 0.538, 1}, 0.01},
        PixelCase{"inverting cube", "CIColorCube", {0.25, 0.5, 0.75, 1},
                  {{"inputCubeDimension", 2.0f}, {"inputCubeData", invertingCube()}}, {0.75, 0.5, 0.25, 1}, 1e-6},
        PixelCase{"cube texel 1 is red (1,0,0)", "CIColorCube", {1, 0, 0, 1},
                  {{"inputCubeDimension", 2.0f}, {"inputCubeData", invertingCube()}}, {0, 1, 1, 1}, 1e-6},
        PixelCase{"cube is trilinear", "CIColorCube", {0.5, 0.5, 0, 1},
                  {{"inputCubeDimension", 2.0f},
                   {"inputCubeData", makeCube(2, [](int i, int j, int k) { return Px{double(i * j), double(j), double(k), 1}; })}},
                  {0.25, 0.5, 0, 1}, 1e-6},
        PixelCase{"cube clamps inputs above 1", "CIColorCube", {1.2, 0.5, 0.5, 1},
                  {{"inputCubeDimension", 2.0f}, {"inputCubeData", invertingCube()}}, {0, 0.5, 0.5, 1}, 1e-6},
        PixelCase{"translucent cube output scales by alpha", "CIColorCube", {0.125, 0.25, 0.375, 0.5},
                  {{"inputCubeDimension", 2.0f}, {"inputCubeData", invertingCube()}}, {0.375, 0.25, 0.125, 0.5}, 1e-6}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

struct BlendCase {
    const char* what;
    std::string filter;
    Px source, backdrop, mask;
    Px want;
};
void PrintTo(const BlendCase& c, std::ostream* os) { *os << c.what; }


class BlendNumbers : public ::testing::TestWithParam<BlendCase> {};

TEST_P(BlendNumbers, MatchWorkedExample) {
    const BlendCase& c = GetParam();
    std::vector<Param> params = {{"inputImage", pixelImage(c.source)}, {"inputBackgroundImage", pixelImage(c.backdrop)}};
    if (c.filter == "CIBlendWithMask") params.emplace_back("inputMaskImage", pixelImage(c.mask));
    Px got = renderPixel(applyFilter(c.filter, params));
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[size_t(i)], c.want[size_t(i)], 1e-6) << c.what << " channel " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Worked, BlendNumbers,
    ::testing::Values(BlendCase{"overlay dark backdrop", "CIOverlayBlendMode", grey(0.6), grey(0.25), {}, grey(0.3)},
                      BlendCase{"overlay light backdrop", "CIOverlayBlendMode", grey(0.6), grey(0.75), {}, grey(0.8)},
                      BlendCase{"overlay roles not swapped", "CIOverlayBlendMode", grey(0.25), grey(0.6), {}, grey(0.4)},
                      BlendCase{"mid-grey source keeps overlay backdrop", "CIOverlayBlendMode", grey(0.5), {0.2, 0.7, 0.9, 1},
                                {}, {0.2, 0.7, 0.9, 1}},
                      BlendCase{"overlay translucent source", "CIOverlayBlendMode", grey(0.6, 0.5), grey(0.25), {},
                                grey(0.275)},
                      BlendCase{"overlay clear source", "CIOverlayBlendMode", {0, 0, 0, 0}, {0.2, 0.3, 0.4, 1}, {},
                                {0.2, 0.3, 0.4, 1}},
                      BlendCase{"screen", "CIScreenBlendMode", grey(0.5), grey(0.5), {}, grey(0.75)},
                      BlendCase{"black screens to nothing", "CIScreenBlendMode", grey(0), {0.2, 0.3, 0.4, 1}, {},
                                {0.2, 0.3, 0.4, 1}},
                      BlendCase{"screen premultiplied", "CIScreenBlendMode", grey(0.5, 0.5), grey(0.5), {}, grey(0.625)},
                      BlendCase{"mask green interpolates", "CIBlendWithMask", grey(1), grey(0.2), grey(0.25), grey(0.4)},
                      BlendCase{"mask without green is background", "CIBlendWithMask", grey(1), grey(0.2), {1, 0, 1, 1},
                                grey(0.2)},
                      BlendCase{"pure green mask is image", "CIBlendWithMask", grey(1), grey(0.2), {0, 1, 0, 1}, grey(1)}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Exposure, ValuesAboveOneAreWrittenAs255) {
    auto out = applyFilter("CIExposureAdjust", {{"inputImage", pixelImage(grey(0.8))}, {"inputEV", 1.0f}});
    auto bitmap = CIContext::context()->createCGImage(out, out->extent());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->pixel(0, 0)[0], 255);
    EXPECT_EQ(bitmap->pixel(0, 0)[3], 255);
}

TEST(ColorCube, IdentityCubesReturnTheInput) {
    std::vector<Px> px;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 1);
    for (int i = 0; i < 64; ++i) px.push_back({u(rng), u(rng), u(rng), 1});
    px[0] = {0, 0, 0, 1};
    px[1] = {1, 1, 1, 1};
    auto in = floatImage(8, 8, px);
    for (int n : {2, 17, 64}) {
        auto out = applyFilter("CIColorCube", {{"inputImage", in}, {"inputCubeDimension", float(n)}, {"inputCubeData", identityCube(n)}});
        auto got = renderFloat(out, CIRect::make(0, 0, 8, 8));
        for (size_t i = 0; i < px.size(); ++i)
            for (int c = 0; c < 4; ++c) ASSERT_NEAR(got[i * 4 + size_t(c)], px[i][size_t(c)], 1e-6) << "N=" << n;
    }
}

TEST(ConstantColor, PremultipliesAndCropsToItsRectangle) {
    auto color = applyFilter("CIConstantColorGenerator", {{"inputColor", CIColor{1, 0.5, 0, 0.5}}});
    ASSERT_NE(color, nullptr);
    EXPECT_TRUE(color->extent().isInfinite());
    Px p = renderPixel(color, -1e6, 3e5);
    EXPECT_NEAR(p[0], 0.5, 1e-7);
    EXPECT_NEAR(p[1], 0.25, 1e-7);
    EXPECT_NEAR(p[2], 0.0, 1e-7);
    EXPECT_NEAR(p[3], 0.5, 1e-7);

    auto cropped = applyFilter("CICrop", {{"inputImage", color}, {"inputRectangle", CIVector::vectorWithCGRect(CIRect::make(10, 20, 3, 2))}});
    EXPECT_EQ(cropped->extent(), CIRect::make(10, 20, 3, 2));
    auto bitmap = CIContext::context()->createCGImage(cropped, cropped->extent());
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->width(), 3);
    ASSERT_EQ(bitmap->height(), 2);
    const uint8_t* q = bitmap->pixel(2, 1);
    EXPECT_EQ(q[3], 128);
    // Written unpremultiplied: about (255, 128, 0, 128).
    EXPECT_NEAR(q[0] * 255.0 / q[3], 255, 1.5);
    EXPECT_NEAR(q[1] * 255.0 / q[3], 128, 1.5);
    EXPECT_EQ(q[2], 0);
}

TEST(SharpenLuminance, StepEdgeOvershootsByTheWorkedAmounts) {
    // Columns 0..19 at 0.2, 20..39 at 0.8: a vertical edge away from the borders.
    auto b = Bitmap::create(40, 16);
    for (int k = 0; k < 16; ++k)
        for (int x = 0; x < 40; ++x) {
            uint8_t v = x < 20 ? 51 : 204;
            uint8_t* p = b->pixel(x, k);
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    auto out = applyFilter("CISharpenLuminance", {{"inputImage", CIImage::imageWithCGImage(b)}});
    auto v = renderFloat(out, CIRect::make(0, 0, 40, 16));
    auto at = [&](int x) { return v[size_t((8 * 40 + x) * 4)]; };
    EXPECT_NEAR(at(18), 0.1559, 0.002);
    EXPECT_NEAR(at(19), 0.1083, 0.002);
    EXPECT_NEAR(at(20), 0.8917, 0.002);
    EXPECT_NEAR(at(21), 0.8441, 0.002);
    // Colour differences untouched: a grey stays grey.
    EXPECT_FLOAT_EQ(v[size_t((8 * 40 + 19) * 4)], v[size_t((8 * 40 + 19) * 4 + 2)]);
}

TEST(TemperatureAndTint, WhitePointsFollowRobertson) {
    auto d65 = detail::whitePointXY(6500, 0);
    EXPECT_NEAR(d65[0], 0.31353, 1e-5);
    EXPECT_NEAR(d65[1], 0.32353, 1e-5);
    auto warm = detail::whitePointXY(2000, 0);
    EXPECT_NEAR(warm[0], 0.52669, 1e-5);
    EXPECT_NEAR(warm[1], 0.41331, 1e-5);
}

TEST(TemperatureAndTint, WarmNeutralMakesBlueAboveGreenAboveRed) {
    auto out = applyFilter("CITemperatureAndTint", {{"inputImage", pixelImage(grey(0.5))},
                                                    {"inputNeutral", CIVector::vectorWithX(2000, 0)},
                                                    {"inputTargetNeutral", CIVector::vectorWithX(6500, 0)}});
    Px p = renderPixel(out);
    EXPECT_LT(p[0], 0.0);
    EXPECT_GT(p[2], p[1]);
    EXPECT_GT(p[1], p[0]);
    auto bitmap = CIContext::context()->createCGImage(out, out->extent());
    EXPECT_EQ(bitmap->pixel(0, 0)[0], 0);

    auto hot = applyFilter("CITemperatureAndTint", {{"inputImage", pixelImage(grey(0.5))},
                                                    {"inputNeutral", CIVector::vectorWithX(6500, 0)},
                                                    {"inputTargetNeutral", CIVector::vectorWithX(2000, 0)}});
    auto hotBitmap = CIContext::context()->createCGImage(hot, hot->extent());
    EXPECT_EQ(hotBitmap->pixel(0, 0)[0], 255);
    EXPECT_NEAR(hotBitmap->pixel(0, 0)[1], 84, 1);
    EXPECT_NEAR(hotBitmap->pixel(0, 0)[2], 2, 1);
}

TEST(Vignette, FactorsAtWorkedPositions) {
    auto white = applyFilter("CIConstantColorGenerator", {{"inputColor", CIColor{1, 1, 1, 1}}});
    auto frame = white->imageByCroppingToRect(CIRect::make(0, 0, 401, 301));
    struct Case {
        double x, y, radius, intensity, factor;
    } cases[] = {{200, 150, 1, 1, 1.0}, {0, 0, 1, 1, 0.4306}, {0, 150, 1, 1, 0.5915}, {0, 0, 2, 1, 0.8191},
                 {0, 0, 1, -0.5, 1.2847}, {400, 300, 1, 1, 0.4306}};
    for (const Case& c : cases) {
        auto out = applyFilter("CIVignette", {{"inputImage", frame}, {"inputRadius", float(c.radius)}, {"inputIntensity", float(c.intensity)}});
        Px p = renderPixel(out, c.x, c.y);
        EXPECT_NEAR(p[0], c.factor, 1e-4) << c.x << "," << c.y << " r " << c.radius << " i " << c.intensity;
        EXPECT_EQ(p[3], 1.0);
    }
}

TEST(Straighten, ScaleLeavesNoEmptyCorner) {
    EXPECT_NEAR(detail::straightenScale(4000, 3000, 0.1), 1.128115, 1e-6);
    EXPECT_NEAR(detail::straightenScale(3000, 2000, -0.1), 1.144754, 1e-6);
    EXPECT_NEAR(detail::straightenScale(500, 500, M_PI / 4), std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(detail::straightenScale(500, 500, float(M_PI / 2)), 1.0, 1e-12);
}

TEST(Straighten, QuarterTurnIsExactAndCounterClockwise) {
    const int n = 5;
    auto b = testBitmap(n, n, 3, true);
    auto out = applyFilter("CIStraightenFilter", {{"inputImage", CIImage::imageWithCGImage(b)}, {"inputAngle", float(M_PI / 2)}});
    auto r = CIContext::context()->createCGImage(out, out->extent());
    ASSERT_NE(r, nullptr);
    for (int k = 0; k < n; ++k)
        for (int x = 0; x < n; ++x)
            for (int c = 0; c < 4; ++c)
                // Output row k, column x shows input row x, column n-1-k.
                ASSERT_EQ(r->pixel(x, k)[c], b->pixel(n - 1 - k, x)[c]) << x << "," << k;
    EXPECT_EQ(r->pixel(0, 0)[0], b->pixel(n - 1, 0)[0]);
}

TEST(Straighten, ThinAndTinyPicturesMatchTheReference) {
    for (auto [w, h] : {std::pair{1, 7}, std::pair{7, 1}, std::pair{1, 1}, std::pair{2, 3}}) {
        auto b = testBitmap(w, h, 17, true);
        auto out = applyFilter("CIStraightenFilter", {{"inputImage", CIImage::imageWithCGImage(b)}, {"inputAngle", 0.3f}});
        auto r = CIContext::context()->createCGImage(out, out->extent());
        ASSERT_NE(r, nullptr);
        std::string where;
        EXPECT_LE(maxByteDifference(*r, ref::straighten(ref::fromBitmap(*b), double(0.3f)), &where), 1) << w << "x" << h << " " << where;
    }
}

TEST(Crop, KeepsCoordinatesAndCutsToTheExtent) {
    auto b = testBitmap(4, 4, 11, true);
    auto image = CIImage::imageWithCGImage(b);
    auto crop = [&](CIRect r) {
        return applyFilter("CICrop", {{"inputImage", image}, {"inputRectangle", CIVector::vectorWithCGRect(r)}});
    };
    auto bottom = crop(CIRect::make(1, 0, 2, 1));
    EXPECT_EQ(bottom->extent(), CIRect::make(1, 0, 2, 1));
    auto r = CIContext::context()->createCGImage(bottom, bottom->extent());
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->width(), 2);
    ASSERT_EQ(r->height(), 1);
    for (int x = 0; x < 2; ++x)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(r->pixel(x, 0)[c], b->pixel(1 + x, 3)[c]);

    EXPECT_EQ(crop(CIRect::make(3, 3, 5, 5))->extent(), CIRect::make(3, 3, 1, 1));
    EXPECT_EQ(crop(CIRect::make(0.5, 0.2, 1.2, 1.1))->extent(), CIRect::make(0, 0, 2, 2));
    auto none = crop(CIRect::make(5, 5, 2, 2));
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->extent().isEmpty());
    LogCapture log;
    EXPECT_EQ(CIContext::context()->createCGImage(none, none->extent()), nullptr);
    EXPECT_FALSE(log.lines().empty());
}

} // namespace
