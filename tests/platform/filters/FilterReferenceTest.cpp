// The fast platform (tiles, SIMD kernels, fused paths, 8-bit stores) against
// the double-precision reference, on edge and random pixels: every byte within
// one level.

#include <gtest/gtest.h>

#include <cstring>

#include "FilterTestSupport.h"

using namespace halvane;
using namespace halvane::test;
using ref::Px;

namespace {

// Pictures larger than one tile in both directions, so tile seams are covered.
constexpr int kW = 300, kH = 260;

struct Inputs {
    CIImageRef a, b, c;  // a: picture (translucent pixels included), b: opaque, c: mask
};
struct RefInputs {
    ref::Image a, b, c;
};

struct Case {
    const char* name;
    std::function<CIImageRef(const Inputs&)> build;
    std::function<ref::Image(const RefInputs&)> reference;
};

CIImageRef filter1(const char* name, CIImageRef in, std::vector<Param> params) {
    params.emplace_back("inputImage", in);
    return applyFilter(name, params);
}

ref::Image pointwise(const ref::Image& in, std::function<Px(const Px&)> fn) {
    return mapPixels(in, [&](const Px& p, int, int) { return fn(p); });
}

ref::Image combine(const ref::Image& s, const ref::Image& b, Px (*fn)(const Px&, const Px&)) {
    return mapPixels(s, [&](const Px& p, int x, int k) { return fn(p, b.at(x, k)); });
}

// A smooth, non-trivial 64-level look: curves per channel and some crosstalk.
const std::vector<float>& filmCube() {
    static const CIFloatData data = makeCube(64, [](int i, int j, int k) {
        double r = i / 63.0, g = j / 63.0, b = k / 63.0;
        return Px{std::pow(r, 0.8) * 0.9 + 0.05 * b, 0.1 + 0.8 * g * g + 0.05 * r, std::sqrt(b) * 0.85 + 0.1 * g, 1.0};
    });
    return *data;
}
CIFloatData filmCubeRef() {
    static const CIFloatData data = std::make_shared<std::vector<float>>(filmCube());
    return data;
}

CIImageRef cubeOf(CIImageRef in) {
    return filter1("CIColorCube", in, {{"inputCubeDimension", 64.0f}, {"inputCubeData", filmCubeRef()}});
}

CIImageRef overlayOf(CIImageRef source, CIImageRef backdrop) {
    return applyFilter("CIOverlayBlendMode", {{"inputImage", source}, {"inputBackgroundImage", backdrop}});
}

CIImageRef greyColor(double v) {
    return applyFilter("CIConstantColorGenerator", {{"inputColor", CIColor{v, v, v, 1.0}}});
}

ref::Image temperatureRef(const ref::Image& in, double t0, double tint0, double t1, double tint1) {
    auto m = ref::temperatureMatrix(ref::robertsonXY(t0, tint0), ref::robertsonXY(t1, tint1));
    return pointwise(in, [&](const Px& p) { return ref::applyMatrix(m, p); });
}

ref::Image vignetteRef(const ref::Image& in, double radius, double intensity) {
    return mapPixels(in, [&](const Px& p, int x, int k) {
        double f = ref::vignetteFactor(x + 0.5, (in.h - 1 - k) + 0.5, 0, 0, in.w, in.h, radius, intensity);
        return Px{p[0] * f, p[1] * f, p[2] * f, p[3]};
    });
}

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"exposure_up", [](const Inputs& i) { return filter1("CIExposureAdjust", i.a, {{"inputEV", 1.3f}}); },
         [](const RefInputs& r) { return pointwise(r.a, [](const Px& p) { return ref::exposure(p, 1.3); }); }},
        {"exposure_down", [](const Inputs& i) { return filter1("CIExposureAdjust", i.a, {{"inputEV", -0.7f}}); },
         [](const RefInputs& r) { return pointwise(r.a, [](const Px& p) { return ref::exposure(p, -0.7); }); }},
        {"color_controls",
         [](const Inputs& i) {
             return filter1("CIColorControls", i.a, {{"inputSaturation", 1.4f}, {"inputContrast", 0.7f}, {"inputBrightness", -0.1f}});
         },
         [](const RefInputs& r) { return pointwise(r.a, [](const Px& p) { return ref::colorControls(p, 1.4, -0.1, 0.7); }); }},
        {"color_controls_grey",
         [](const Inputs& i) {
             return filter1("CIColorControls", i.a, {{"inputSaturation", 0.0f}, {"inputContrast", 1.8f}, {"inputBrightness", 0.05f}});
         },
         [](const RefInputs& r) { return pointwise(r.a, [](const Px& p) { return ref::colorControls(p, 0.0, 0.05, 1.8); }); }},
        {"vibrance_up", [](const Inputs& i) { return filter1("CIVibrance", i.a, {{"inputAmount", 0.6f}}); },
         [](const RefInputs& r) { return pointwise(r.a, [](const Px& p) { return ref::vibrance(p, 0.6); }); }},
        {"vibrance_full", [](const Inputs& i) { return filter1("CIVibrance", i.a, {{"inputAmount", 1.0f}}); },
         [](const RefInputs& r) { return pointwise(r.a, [](const Px& p) { return ref::vibrance(p, 1.0); }); }},
        {"vibrance_down", [](const Inputs& i) { return filter1("CIVibrance", i.a, {{"inputAmount", -0.4f}}); },
         [](const RefInputs& r) { return pointwise(r.a, [](const Px& p) { return ref::vibrance(p, -0.4); }); }},
        {"temperature_warm_shot",
         [](const Inputs& i) {
             return filter1("CITemperatureAndTint", i.a, {{"inputNeutral", CIVector::vectorWithX(3000, 10)}});
         },
         [](const RefInputs& r) { return temperatureRef(r.a, 3000, 10, 6500, 0); }},
        {"temperature_target",
         [](const Inputs& i) {
             return filter1("CITemperatureAndTint", i.a, {{"inputTargetNeutral", CIVector::vectorWithX(9000, -20)}});
         },
         [](const RefInputs& r) { return temperatureRef(r.a, 6500, 0, 9000, -20); }},
        {"vignette", [](const Inputs& i) { return filter1("CIVignette", i.a, {{"inputRadius", 0.8f}, {"inputIntensity", 0.75f}}); },
         [](const RefInputs& r) { return vignetteRef(r.a, 0.8, 0.75); }},
        {"vignette_brighten",
         [](const Inputs& i) { return filter1("CIVignette", i.a, {{"inputRadius", 1.5f}, {"inputIntensity", -0.5f}}); },
         [](const RefInputs& r) { return vignetteRef(r.a, 1.5, -0.5); }},
        {"highlight_shadow",
         [](const Inputs& i) {
             return filter1("CIHighlightShadowAdjust", i.a, {{"inputHighlightAmount", 0.3f}, {"inputShadowAmount", 0.6f}});
         },
         [](const RefInputs& r) { return pointwise(r.a, [](const Px& p) { return ref::highlightShadow(p, 0.3, 0.6); }); }},
        {"highlight_only",
         [](const Inputs& i) { return filter1("CIHighlightShadowAdjust", i.a, {{"inputHighlightAmount", 0.8f}}); },
         [](const RefInputs& r) { return pointwise(r.a, [](const Px& p) { return ref::highlightShadow(p, 0.8, 0.0); }); }},
        // Float values above one after the exposure take the exact formula.
        {"highlight_shadow_after_exposure",
         [](const Inputs& i) {
             auto e = filter1("CIExposureAdjust", i.a, {{"inputEV", 0.8f}});
             return filter1("CIHighlightShadowAdjust", e, {{"inputHighlightAmount", 0.4f}, {"inputShadowAmount", 0.7f}});
         },
         [](const RefInputs& r) {
             return pointwise(r.a, [](const Px& p) { return ref::highlightShadow(ref::exposure(p, 0.8), 0.4, 0.7); });
         }},
        {"highlight_shadow_radius",
         [](const Inputs& i) {
             return filter1("CIHighlightShadowAdjust", i.a,
                            {{"inputHighlightAmount", 0.5f}, {"inputShadowAmount", 0.5f}, {"inputRadius", 3.0f}});
         },
         [](const RefInputs& r) { return ref::highlightShadowBlurred(r.a, 0.5, 0.5, 3.0); }},
        {"cube", [](const Inputs& i) { return cubeOf(i.a); },
         [](const RefInputs& r) { return pointwise(r.a, [](const Px& p) { return ref::cube(p, filmCube(), 64); }); }},
        {"sharpen_default", [](const Inputs& i) { return filter1("CISharpenLuminance", i.a, {}); },
         [](const RefInputs& r) { return ref::sharpenLuminance(r.a, 0.4, 1.69); }},
        {"sharpen_strong",
         [](const Inputs& i) { return filter1("CISharpenLuminance", i.b, {{"inputSharpness", 1.0f}, {"inputRadius", 3.0f}}); },
         [](const RefInputs& r) { return ref::sharpenLuminance(r.b, 1.0, 3.0); }},
        {"straighten_small", [](const Inputs& i) { return filter1("CIStraightenFilter", i.a, {{"inputAngle", 0.1f}}); },
         [](const RefInputs& r) { return ref::straighten(r.a, double(0.1f)); }},
        {"straighten_large", [](const Inputs& i) { return filter1("CIStraightenFilter", i.b, {{"inputAngle", -0.7f}}); },
         [](const RefInputs& r) { return ref::straighten(r.b, double(-0.7f)); }},
        {"overlay", [](const Inputs& i) { return overlayOf(i.a, i.b); },
         [](const RefInputs& r) { return combine(r.a, r.b, ref::overlay); }},
        {"overlay_translucent_backdrop", [](const Inputs& i) { return overlayOf(i.b, i.a); },
         [](const RefInputs& r) { return combine(r.b, r.a, ref::overlay); }},
        {"screen",
         [](const Inputs& i) { return applyFilter("CIScreenBlendMode", {{"inputImage", i.a}, {"inputBackgroundImage", i.b}}); },
         [](const RefInputs& r) { return combine(r.a, r.b, ref::screen); }},
        {"blend_with_mask",
         [](const Inputs& i) {
             return applyFilter("CIBlendWithMask", {{"inputImage", i.a}, {"inputBackgroundImage", i.b}, {"inputMaskImage", i.c}});
         },
         [](const RefInputs& r) {
             return mapPixels(r.a, [&](const Px& p, int x, int k) { return ref::blendWithMask(p, r.b.at(x, k), r.c.at(x, k)); });
         }},
        // The film look: cube then overlay on grain, straight from bytes to bytes.
        {"film_look", [](const Inputs& i) { return overlayOf(cubeOf(i.a), i.b); },
         [](const RefInputs& r) {
             return mapPixels(r.a, [&](const Px& p, int x, int k) { return ref::overlay(ref::cube(p, filmCube(), 64), r.b.at(x, k)); });
         }},
        {"film_look_translucent_grain", [](const Inputs& i) { return overlayOf(cubeOf(i.b), i.a); },
         [](const RefInputs& r) {
             return mapPixels(r.b, [&](const Px& p, int x, int k) { return ref::overlay(ref::cube(p, filmCube(), 64), r.a.at(x, k)); });
         }},
        // A texture layer: screen, then mixed back by a constant grey mask.
        {"texture_chain",
         [](const Inputs& i) {
             auto screened = applyFilter("CIScreenBlendMode", {{"inputImage", i.a}, {"inputBackgroundImage", i.b}});
             return applyFilter("CIBlendWithMask",
                                {{"inputImage", screened}, {"inputBackgroundImage", i.a}, {"inputMaskImage", greyColor(0.35)}});
         },
         [](const RefInputs& r) {
             return mapPixels(r.a, [&](const Px& p, int x, int k) {
                 return ref::blendWithMask(ref::screen(p, r.b.at(x, k)), p, Px{0.35, 0.35, 0.35, 1});
             });
         }},
        // Several point filters fused on one tile.
        {"point_chain",
         [](const Inputs& i) {
             auto e = filter1("CIExposureAdjust", i.a, {{"inputEV", 0.4f}});
             auto c = filter1("CIColorControls", e, {{"inputContrast", 1.2f}});
             auto v = filter1("CIVignette", c, {{"inputIntensity", 0.75f}});
             return cubeOf(v);
         },
         [](const RefInputs& r) {
             auto e = pointwise(r.a, [](const Px& p) { return ref::colorControls(ref::exposure(p, 0.4), 1, 0, 1.2); });
             return pointwise(vignetteRef(e, 1.0, 0.75), [](const Px& p) { return ref::cube(p, filmCube(), 64); });
         }},
        // Sharpen after a crop with a non-zero origin and before a straighten.
        {"area_chain",
         [](const Inputs& i) {
             auto cropped = i.b->imageByCroppingToRect(CIRect::make(17, 9, 250, 200));
             auto s = filter1("CISharpenLuminance", cropped, {});
             return filter1("CIStraightenFilter", s, {{"inputAngle", 0.25f}});
         },
         [](const RefInputs& r) {
             ref::Image cut{250, 200, {}};
             for (int k = 0; k < 200; ++k)
                 for (int x = 0; x < 250; ++x) cut.px.push_back(r.b.at(17 + x, kH - 9 - 200 + k));
             return ref::straighten(ref::sharpenLuminance(cut, 0.4, 1.69), double(0.25f));
         }},
    };
    return all;
}

class AgainstReference : public ::testing::TestWithParam<size_t> {
protected:
    static void SetUpTestSuite() {
        bitmaps_[0] = testBitmap(kW, kH, 1);
        bitmaps_[1] = testBitmap(kW, kH, 2, true);
        bitmaps_[2] = testBitmap(kW, kH, 3, true);
    }
    static BitmapRef bitmaps_[3];
};
BitmapRef AgainstReference::bitmaps_[3];

TEST_P(AgainstReference, WithinOneLevel) {
    const Case& c = cases()[GetParam()];
    Inputs in{CIImage::imageWithCGImage(bitmaps_[0]), CIImage::imageWithCGImage(bitmaps_[1]),
              CIImage::imageWithCGImage(bitmaps_[2])};
    RefInputs r{ref::fromBitmap(*bitmaps_[0]), ref::fromBitmap(*bitmaps_[1]), ref::fromBitmap(*bitmaps_[2])};
    CIImageRef out = c.build(in);
    ASSERT_NE(out, nullptr);
    BitmapRef got = CIContext::context()->createCGImage(out, out->extent());
    ASSERT_NE(got, nullptr);
    ref::Image want = c.reference(r);
    ASSERT_EQ(got->width(), want.w);
    ASSERT_EQ(got->height(), want.h);
    std::string where;
    EXPECT_LE(maxByteDifference(*got, want, &where), 1) << where;
}

INSTANTIATE_TEST_SUITE_P(Filters, AgainstReference, ::testing::Range(size_t(0), cases().size()),
                         [](const auto& info) { return std::string(cases()[info.param].name); });

TEST(CameraFrames, BgraFramesAreReadInPlace) {
    // A padded BGRA frame: the same pixels as an RGBA bitmap, channels swapped.
    auto rgba = testBitmap(kW, 40, 5, true);
    const size_t stride = kW * 4 + 64;
    auto frame = std::make_shared<std::vector<uint8_t>>(stride * 40, 0xEE);
    for (int k = 0; k < 40; ++k)
        for (int x = 0; x < kW; ++x) {
            const uint8_t* p = rgba->pixel(x, k);
            uint8_t* q = frame->data() + size_t(k) * stride + size_t(x) * 4;
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
            q[3] = p[3];
        }
    auto image = CIImage::imageWithCVPixelBuffer(frame->data(), kW, 40, stride, frame);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->extent(), CIRect::make(0, 0, kW, 40));
    auto grain = CIImage::imageWithCGImage(testBitmap(kW, 40, 6, true));
    auto look = overlayOf(cubeOf(image), grain);
    auto got = CIContext::context()->createCGImage(look, look->extent());
    auto reference = CIContext::context()->createCGImage(overlayOf(cubeOf(CIImage::imageWithCGImage(rgba)), grain),
                                                         look->extent());
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(0, std::memcmp(got->data(), reference->data(), got->byteCount()));
    // Plain float path too (no fused kernel): an exposure of 0.5 EV on the frame.
    auto plain = CIContext::context()->createCGImage(filter1("CIExposureAdjust", image, {}), image->extent());
    auto plainRef = CIContext::context()->createCGImage(filter1("CIExposureAdjust", CIImage::imageWithCGImage(rgba), {}),
                                                        image->extent());
    ASSERT_EQ(0, std::memcmp(plain->data(), plainRef->data(), plain->byteCount()));
}

} // namespace
