// The fused film look (cube, overlay on the grain, bytes out) gives exactly the
// bytes of the pixel-by-pixel form it replaced, kept here as the reference:
// byte for byte, on every processor (both are built without fused
// multiply-adds), for every byte order, translucent and clear pixels and any
// row length; and the same through a render of the film look's graph.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "film/FilmLook.h"
#include "platform/filters/CIContext.h"
#include "platform/filters/CIFilter.h"
#include "platform/filters/Kernels.h"
#include "support/TestSupport.h"

using namespace halvane;

namespace {

namespace reference {

float clamp01(float v) {
    v = v > 0.0f ? v : 0.0f;
    return v < 1.0f ? v : 1.0f;
}

uint32_t toByte(float v) { return uint32_t(clamp01(v) * 255.0f + 0.5f); }

void unpack(const uint8_t* p, int order, float& r, float& g, float& b, float& a) {
    constexpr float k = 1.0f / 255.0f;
    const float c0 = float(p[0]) * k, c1 = float(p[1]) * k, c2 = float(p[2]) * k;
    a = float(p[3]) * k;
    r = order == 0 ? c0 : c2;
    g = c1;
    b = order == 0 ? c2 : c0;
}

float lerp(float a, float b, float t) {
    const float d = b - a;
    const float step = t * d;
    return a + step;
}

float overlayChannel(float s, float b, float as, float ab) {
    const float common = s * (1.0f - ab) + b * (1.0f - as);
    const float dark = 2.0f * s * b;
    const float light = as * ab - 2.0f * (ab - b) * (as - s);
    return (2.0f * b <= ab ? dark : light) + common;
}

// The former kernel, one pixel at a time: the cube's cell and fraction per
// unpremultiplied channel, green then blue then red interpolation, times the
// picture's alpha, overlaid on the grain.
void cubeOverlayRGBA8(const uint8_t* src, int srcOrder, const uint8_t* grain, int grainOrder, int64_t n,
                      const float* table, int N, uint8_t* dst) {
    const float scale = float(N - 1);
    for (int64_t i = 0; i < n; ++i) {
        float c[3], a;
        unpack(src + 4 * i, srcOrder, c[0], c[1], c[2], a);
        const float inv = a > 0.0f ? 1.0f / a : 0.0f;
        int cell[3];
        float frac[3];
        for (int k = 0; k < 3; ++k) {
            const float x = clamp01(c[k] * inv) * scale;
            cell[k] = std::min(int(x), N - 2);
            frac[k] = x - float(cell[k]);
        }
        const float* p = table + size_t((cell[2] * N + cell[1]) * N + cell[0]) * 4;
        const size_t dy = size_t(N) * 4, dz = size_t(N) * N * 4;
        float out[4];
        for (int ch = 0; ch < 4; ++ch) {
            float side[2];
            for (int x = 0; x < 2; ++x) {
                const float* t = p + x * 4 + ch;
                const float c0 = lerp(t[0], t[dy], frac[1]);
                const float c1 = lerp(t[dz], t[dz + dy], frac[1]);
                side[x] = lerp(c0, c1, frac[2]);
            }
            out[ch] = lerp(side[0], side[1], frac[0]) * a;
        }
        if (grain) {
            float b[3], ab;
            unpack(grain + 4 * i, grainOrder, b[0], b[1], b[2], ab);
            const float as = out[3];
            for (int k = 0; k < 3; ++k) out[k] = overlayChannel(out[k], b[k], as, ab);
            out[3] = as + ab - as * ab;
        }
        for (int ch = 0; ch < 4; ++ch) dst[4 * i + ch] = uint8_t(toByte(out[ch]));
    }
}

} // namespace reference

// Every byte value in every channel, translucent and clear pixels among them.
std::vector<uint8_t> randomPixels(int64_t n, unsigned seed, bool translucent) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> p(size_t(n) * 4);
    for (int64_t i = 0; i < n; ++i) {
        const uint8_t a = !translucent || i % 3 ? 255 : (i % 9 == 0 ? 0 : uint8_t(rng() % 256));
        for (int c = 0; c < 3; ++c) p[size_t(i * 4 + c)] = i < 256 ? uint8_t(i) : uint8_t(rng() % (a + 1u));
        p[size_t(i * 4 + 3)] = a;
    }
    return p;
}

std::vector<float> randomCube(int n, unsigned seed, bool quantised) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-0.1f, 1.1f);  // cubes may leave [0, 1]
    std::vector<float> cube(size_t(n) * n * n * 4);
    for (size_t i = 0; i < cube.size(); ++i) {
        if (i % 4 == 3) cube[i] = quantised ? 1.0f : std::clamp(u(rng), 0.0f, 1.0f);
        else cube[i] = quantised ? float(double(rng() % 256) / 255.0) : u(rng);
    }
    return cube;
}

int countDiffering(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int differing = 0;
    for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
    return differing;
}

struct KernelCase {
    const char* name;
    int N;
    int64_t n;  // pixels in the row: tails of 0 to 3 after whole rounds of four
    int srcOrder, grainOrder;
    bool grain, translucent, quantisedCube;
};

class LookKernel : public ::testing::TestWithParam<KernelCase> {};

TEST_P(LookKernel, GivesTheBytesOfThePixelByPixelForm) {
    const KernelCase& c = GetParam();
    const auto src = randomPixels(c.n, 7, c.translucent);
    const auto grain = randomPixels(c.n, 11, c.translucent);
    const auto cube = randomCube(c.N, 13, c.quantisedCube);
    std::vector<uint8_t> fast(size_t(c.n) * 4, 0xAB), slow(size_t(c.n) * 4, 0xCD);
    const uint8_t* g = c.grain ? grain.data() : nullptr;
    detail::kernels::cubeOverlayRGBA8(src.data(), c.srcOrder, g, c.grainOrder, c.n, cube.data(), c.N, fast.data());
    reference::cubeOverlayRGBA8(src.data(), c.srcOrder, g, c.grainOrder, c.n, cube.data(), c.N, slow.data());
    EXPECT_EQ(countDiffering(fast, slow), 0);
    for (size_t i = 0; i < fast.size(); ++i)
        ASSERT_EQ(int(fast[i]), int(slow[i])) << "pixel " << i / 4 << " channel " << i % 4;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LookKernel,
    ::testing::Values(KernelCase{"FilmCubeOverGrain", 64, 4099, 0, 0, true, false, true},
                      KernelCase{"FloatCubeOverGrain", 64, 4096, 0, 0, true, false, false},
                      KernelCase{"TranslucentBgraOverRgba", 17, 1001, 1, 0, true, true, false},
                      KernelCase{"RgbaOverBgra", 17, 1002, 0, 1, true, true, false},
                      KernelCase{"BgraOverBgra", 33, 1003, 1, 1, true, true, true},
                      KernelCase{"CubeAloneRgba", 64, 1003, 0, 0, false, true, false},
                      KernelCase{"CubeAloneBgra", 2, 1001, 1, 0, false, true, false},
                      KernelCase{"FewerThanFourPixels", 17, 3, 0, 0, true, true, false},
                      KernelCase{"OnePixel", 17, 1, 1, 1, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The film look's graph renders through the fused kernel; a render cut into
// tiles and written bottom row last gives the bytes of the reference, row by row.
TEST(LookKernelGraph, RenderOfTheFilmLookEqualsTheReferenceRowByRow) {
    const int w = 1283, h = 37;  // tiles of a render leave uneven edges
    auto photo = Bitmap::createUninitialized(w, h), grain = Bitmap::createUninitialized(w, h);
    const auto p = randomPixels(int64_t(w) * h, 3, false), g = randomPixels(int64_t(w) * h, 5, false);
    std::memcpy(photo->data(), p.data(), p.size());
    std::memcpy(grain->data(), g.data(), g.size());
    auto cube = FilmLook::cubeDataFromLUTImage(*test::identityLutImage(64, 8, 8), 64);
    ASSERT_TRUE(cube);
    // A film's colours: the identity lookup bent, still in levels of 1/255.
    auto bent = std::make_shared<std::vector<float>>(*cube);
    for (size_t i = 0; i < bent->size(); i += 4) (*bent)[i] = float(double(int((*bent)[i] * 200.0f + 0.5f) + 30) / 255.0);

    for (bool withGrain : {true, false}) {
        auto filter = CIFilter::filterWithName("CIColorCube");
        filter->setValue(CIFloatData(bent), "inputCubeData");
        filter->setValue(64, "inputCubeDimension");
        FilmLook::setGrainEnabled(withGrain);
        auto look = FilmLook::applyFilmLook(filter, CIImage::imageWithCGImage(photo), CIImage::imageWithCGImage(grain));
        FilmLook::setGrainEnabled(true);
        auto out = CIContext::context()->createCGImage(look);
        ASSERT_TRUE(out);
        ASSERT_EQ(out->width(), w);
        std::vector<uint8_t> expected(size_t(w) * 4);
        for (int y = 0; y < h; ++y) {
            reference::cubeOverlayRGBA8(photo->row(y), 0, withGrain ? grain->row(y) : nullptr, 0, w, bent->data(), 64,
                                        expected.data());
            ASSERT_EQ(std::memcmp(out->row(y), expected.data(), expected.size()), 0) << "row " << y << " grain " << withGrain;
        }
    }
}

} // namespace
