// The kernels are built for several instruction sets and one is picked at run
// time, so a test run only ever sees this machine's choice. Here the source is
// built once more for the baseline processor alone and every kernel is
// compared with the dispatched one on the same pixels.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <cmath>
#include <random>
#include <vector>

#define HV_KERNEL
#define kernels baseline_kernels
#include "platform/filters/Kernels.cpp"
#include "platform/filters/LookKernel.cpp"
#undef kernels
#undef HV_KERNEL
#undef HALVANE_FILTER_KERNELS_H
#include "platform/filters/Kernels.h"

namespace {

namespace fast = halvane::detail::kernels;
namespace base = halvane::detail::baseline_kernels;

// The kernels of one build, by name.
struct KernelSet {
    decltype(&fast::loadRGBA8) loadRGBA8;
    decltype(&fast::storeRGBA8) storeRGBA8;
    decltype(&fast::scaleRGB) scaleRGB;
    decltype(&fast::colorControls) colorControls;
    decltype(&fast::vibrance) vibrance;
    decltype(&fast::matrix3) matrix3;
    decltype(&fast::vignetteRow) vignetteRow;
    decltype(&fast::highlightShadow) highlightShadow;
    decltype(&fast::colorCube) colorCube;
    decltype(&fast::overlay) overlay;
    decltype(&fast::screen) screen;
    decltype(&fast::blendWithMask) blendWithMask;
    decltype(&fast::blendWithConstantMask) blendWithConstantMask;
    decltype(&fast::luma) luma;
    decltype(&fast::convolveRow) convolveRow;
    decltype(&fast::convolveColumns) convolveColumns;
    decltype(&fast::sharpenApply) sharpenApply;
    decltype(&fast::cubeOverlayRGBA8) cubeOverlayRGBA8;
    decltype(&fast::resampleRow) resampleRow;
    decltype(&fast::screenThenBlendWithConstantMask) screenThenBlendWithConstantMask;
};

#define KERNEL_SET(ns)                                                                                             \
    KernelSet {                                                                                                    \
        ns::loadRGBA8, ns::storeRGBA8, ns::scaleRGB, ns::colorControls, ns::vibrance, ns::matrix3, ns::vignetteRow, \
            ns::highlightShadow, ns::colorCube, ns::overlay, ns::screen, ns::blendWithMask,                        \
            ns::blendWithConstantMask, ns::luma, ns::convolveRow, ns::convolveColumns, ns::sharpenApply,           \
            ns::cubeOverlayRGBA8, ns::resampleRow, ns::screenThenBlendWithConstantMask                             \
    }

const KernelSet kFast = KERNEL_SET(fast);
const KernelSet kBase = KERNEL_SET(base);

constexpr int64_t kN = 1003;  // not a multiple of any vector width

// Inputs every case may use: two sets of premultiplied planes (clear,
// translucent and opaque pixels), bytes, a cube and blur taps.
struct Data {
    std::vector<float> p[4], q[4], extra;
    std::vector<uint8_t> bytes, moreBytes;
    std::vector<float> cube;
    std::vector<float> out;          // float results
    std::vector<uint8_t> outBytes;   // 8-bit results

    explicit Data(unsigned seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        for (auto* planes : {p, q}) {
            for (int c = 0; c < 4; ++c) planes[c].resize(kN);
            for (int64_t i = 0; i < kN; ++i) {
                float a = i % 7 == 0 ? 0.0f : (i % 3 == 0 ? u(rng) : 1.0f);
                for (int c = 0; c < 3; ++c) planes[c][size_t(i)] = u(rng) * a;
                planes[3][size_t(i)] = a;
            }
        }
        extra.resize(kN * 4 + 64);
        for (auto& v : extra) v = u(rng);
        bytes.resize(kN * 4);
        moreBytes.resize(kN * 4);
        for (int64_t i = 0; i < kN; ++i) {
            uint8_t a = i % 5 == 0 ? uint8_t(rng() % 256) : 255;
            for (int c = 0; c < 3; ++c) {
                bytes[size_t(i * 4 + c)] = uint8_t(a ? rng() % (a + 1) : 0);
                moreBytes[size_t(i * 4 + c)] = uint8_t(rng() % 256);
            }
            bytes[size_t(i * 4 + 3)] = a;
            moreBytes[size_t(i * 4 + 3)] = 255;
        }
        const int n = 17;
        cube.resize(size_t(n * n * n * 4));
        for (auto& v : cube) v = u(rng);
        out.assign(kN * 4, 0.0f);
        outBytes.assign(kN * 4, 0);
    }
};

struct Case {
    const char* name;
    std::function<void(const KernelSet&, Data&)> run;
};

float* P(Data& d, int c) { return d.p[c].data(); }
float* Q(Data& d, int c) { return d.q[c].data(); }

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"loadRGBA8", [](const KernelSet& k, Data& d) { k.loadRGBA8(d.bytes.data(), kN, 1, P(d, 0), P(d, 1), P(d, 2), P(d, 3)); }},
        {"storeRGBA8",
         [](const KernelSet& k, Data& d) {
             d.p[0][3] = -1.0f;
             d.p[1][3] = 2.0f;
             k.storeRGBA8(P(d, 0), P(d, 1), P(d, 2), P(d, 3), kN, d.outBytes.data());
         }},
        {"scaleRGB", [](const KernelSet& k, Data& d) { k.scaleRGB(P(d, 0), P(d, 1), P(d, 2), kN, 1.7f); }},
        {"colorControls", [](const KernelSet& k, Data& d) { k.colorControls(P(d, 0), P(d, 1), P(d, 2), P(d, 3), kN, 1.3f, 0.8f, 0.05f); }},
        {"vibrance", [](const KernelSet& k, Data& d) { k.vibrance(P(d, 0), P(d, 1), P(d, 2), P(d, 3), kN, 0.7f); }},
        {"desaturate", [](const KernelSet& k, Data& d) { k.vibrance(P(d, 0), P(d, 1), P(d, 2), P(d, 3), kN, -0.3f); }},
        {"matrix3",
         [](const KernelSet& k, Data& d) {
             const float m[9] = {1.1f, 0.1f, -0.2f, 0.0f, 0.9f, 0.1f, 0.05f, 0.0f, 1.2f};
             k.matrix3(P(d, 0), P(d, 1), P(d, 2), kN, m);
         }},
        {"vignetteRow", [](const KernelSet& k, Data& d) { k.vignetteRow(P(d, 0), P(d, 1), P(d, 2), kN, -500.5f, 120.5f, 1.0f / 800.0f, 0.75f); }},
        {"highlightShadow", [](const KernelSet& k, Data& d) { k.highlightShadow(P(d, 0), P(d, 1), P(d, 2), P(d, 3), nullptr, kN, 0.4f, 0.6f, nullptr); }},
        {"highlightShadowCurve",
         [](const KernelSet& k, Data& d) {
             std::vector<float> curve(size_t(fast::kToneCurveSteps) + 1);
             for (size_t i = 0; i < curve.size(); ++i) curve[i] = std::sqrt(float(i) / float(fast::kToneCurveSteps));
             for (auto& v : d.extra) v *= 0.9f;  // luminances inside the curve's range
             k.highlightShadow(P(d, 0), P(d, 1), P(d, 2), P(d, 3), d.extra.data(), kN, 0.4f, 0.6f, curve.data());
         }},
        {"colorCube", [](const KernelSet& k, Data& d) { k.colorCube(P(d, 0), P(d, 1), P(d, 2), P(d, 3), kN, d.cube.data(), 17); }},
        {"overlay", [](const KernelSet& k, Data& d) { k.overlay(P(d, 0), P(d, 1), P(d, 2), P(d, 3), Q(d, 0), Q(d, 1), Q(d, 2), Q(d, 3), kN); }},
        {"screen", [](const KernelSet& k, Data& d) { k.screen(P(d, 0), P(d, 1), P(d, 2), P(d, 3), Q(d, 0), Q(d, 1), Q(d, 2), Q(d, 3), kN); }},
        {"blendWithMask",
         [](const KernelSet& k, Data& d) {
             k.blendWithMask(P(d, 0), P(d, 1), P(d, 2), P(d, 3), Q(d, 0), Q(d, 1), Q(d, 2), Q(d, 3), d.extra.data(), kN);
         }},
        {"blendWithConstantMask",
         [](const KernelSet& k, Data& d) {
             k.blendWithConstantMask(P(d, 0), P(d, 1), P(d, 2), P(d, 3), Q(d, 0), Q(d, 1), Q(d, 2), Q(d, 3), 0.35f, kN);
         }},
        {"screenThenBlendWithConstantMask",
         [](const KernelSet& k, Data& d) {
             k.screenThenBlendWithConstantMask(P(d, 0), P(d, 1), P(d, 2), P(d, 3), Q(d, 0), Q(d, 1), Q(d, 2), Q(d, 3),
                                               0.35f, kN);
         }},
        {"luma", [](const KernelSet& k, Data& d) { k.luma(P(d, 0), P(d, 1), P(d, 2), P(d, 3), kN, 0.2126f, 0.7152f, 0.0722f, d.out.data()); }},
        {"convolveRow",
         [](const KernelSet& k, Data& d) {
             const float w[7] = {0.05f, 0.1f, 0.2f, 0.3f, 0.2f, 0.1f, 0.05f};
             k.convolveRow(d.extra.data(), kN, w, 3, d.out.data());
         }},
        {"convolveColumns",
         [](const KernelSet& k, Data& d) {
             const float w[5] = {0.1f, 0.2f, 0.4f, 0.2f, 0.1f};
             const float* rows[5] = {P(d, 0), P(d, 1), P(d, 2), Q(d, 0), Q(d, 1)};
             k.convolveColumns(rows, kN, w, 5, d.out.data());
         }},
        {"sharpenApply", [](const KernelSet& k, Data& d) { k.sharpenApply(P(d, 0), P(d, 1), P(d, 2), P(d, 3), Q(d, 0), Q(d, 1), kN, 0.8f); }},
        {"cubeOverlayRGBA8",
         [](const KernelSet& k, Data& d) {
             k.cubeOverlayRGBA8(d.bytes.data(), 0, d.moreBytes.data(), 1, kN, d.cube.data(), 17, d.outBytes.data());
         }},
        {"cubeRGBA8",
         [](const KernelSet& k, Data& d) { k.cubeOverlayRGBA8(d.bytes.data(), 1, nullptr, 0, kN, d.cube.data(), 17, d.outBytes.data()); }},
        {"resampleRow",
         [](const KernelSet& k, Data& d) {
             // A 30 x 30 interleaved buffer sampled along a tilted line that leaves it.
             float* outRow[4] = {P(d, 0), P(d, 1), P(d, 2), P(d, 3)};
             k.resampleRow(d.extra.data(), 30, 30, 30, -3.2, 5.7, 0.04, 0.021, kN, outRow);
         }},
    };
    return all;
}

class KernelLevels : public ::testing::TestWithParam<size_t> {};

TEST_P(KernelLevels, BaselineBuildMatchesTheDispatchedOne) {
    const Case& c = cases()[GetParam()];
    ASSERT_NE(reinterpret_cast<void*>(kFast.colorCube), reinterpret_cast<void*>(kBase.colorCube));
    Data a(99), b(99);
    c.run(kFast, a);
    c.run(kBase, b);
    for (int ch = 0; ch < 4; ++ch)
        for (int64_t i = 0; i < kN; ++i)
            ASSERT_NEAR(a.p[ch][size_t(i)], b.p[ch][size_t(i)], 2e-5) << c.name << " channel " << ch << " pixel " << i;
    for (size_t i = 0; i < a.out.size(); ++i) ASSERT_NEAR(a.out[i], b.out[i], 2e-5) << c.name << " at " << i;
    for (size_t i = 0; i < a.outBytes.size(); ++i)
        ASSERT_LE(std::abs(int(a.outBytes[i]) - int(b.outBytes[i])), 1) << c.name << " byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Kernels, KernelLevels, ::testing::Range(size_t(0), cases().size()),
                         [](const auto& info) { return std::string(cases()[info.param].name); });

// Every value near a byte or halfway between two bytes, and the odd ones, is
// written as round(clamp(v, 0, 1) * 255) with the multiply-add fused where
// the build has fused multiply-adds, on every lane of the vector loop and in
// the remainder.
TEST(KernelLevels, StoreRGBA8RoundsEveryValueAsTheFormula) {
    std::vector<float> values = {0.0f, -0.0f, -1.0f, 1.5f, 1e-30f, -1e-30f, std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (int k = 0; k <= 510; ++k) {
        float v = float(k) / 510.0f;
        for (int step = 0; step < 4; ++step) {
            values.push_back(v);
            v = std::nextafter(v, 2.0f);
        }
        v = float(k) / 510.0f;
        for (int step = 0; step < 3; ++step) values.push_back(v = std::nextafter(v, -1.0f));
    }
    const int64_t n = int64_t(values.size());
    // Each value in every channel, at shifted places.
    std::vector<float> planes[4];
    for (int c = 0; c < 4; ++c) {
        planes[c].resize(size_t(n));
        for (int64_t i = 0; i < n; ++i) planes[c][size_t(i)] = values[size_t((i + c * 5) % n)];
    }
    // The dispatched build is the x86-64-v3 or -v4 one where the processor has those levels.
    const bool fused = __builtin_cpu_supports("x86-64-v3");
    for (const KernelSet* set : {&kFast, &kBase}) {
        const bool setFuses = set == &kFast && fused;
        std::vector<uint8_t> out(size_t(n) * 4);
        set->storeRGBA8(planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data(), n, out.data());
        for (int c = 0; c < 4; ++c)
            for (int64_t i = 0; i < n; ++i) {
                float v = planes[c][size_t(i)];
                v = v > 0.0f ? v : 0.0f;
                v = v < 1.0f ? v : 1.0f;
                volatile float product = v * 255.0f;  // no fusing in the reference itself
                const float sum = setFuses ? std::fma(v, 255.0f, 0.5f) : product + 0.5f;
                ASSERT_EQ(int(out[size_t(i * 4 + c)]), int(uint32_t(sum)))
                    << (set == &kFast ? "dispatched" : "baseline") << " value " << planes[c][size_t(i)];
            }
    }
}

// A texture layer's two blends in one pass give the bits of the two passes.
TEST(KernelLevels, ScreenThenBlendInOnePassEqualsBothPasses) {
    for (const KernelSet* set : {&kFast, &kBase})
        for (float strength : {0.0f, 0.35f, 0.8f, 1.0f}) {
            Data fused(7), apart(7);
            set->screenThenBlendWithConstantMask(P(fused, 0), P(fused, 1), P(fused, 2), P(fused, 3), Q(fused, 0),
                                                 Q(fused, 1), Q(fused, 2), Q(fused, 3), strength, kN);
            // screen writes over its source: the picture is kept as the background.
            Data picture(7);
            set->screen(P(apart, 0), P(apart, 1), P(apart, 2), P(apart, 3), Q(apart, 0), Q(apart, 1), Q(apart, 2),
                        Q(apart, 3), kN);
            set->blendWithConstantMask(P(apart, 0), P(apart, 1), P(apart, 2), P(apart, 3), P(picture, 0),
                                       P(picture, 1), P(picture, 2), P(picture, 3), strength, kN);
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(std::memcmp(fused.p[c].data(), apart.p[c].data(), size_t(kN) * sizeof(float)), 0)
                    << (set == &kFast ? "dispatched" : "baseline") << " strength " << strength << " channel " << c;
        }
}

} // namespace
