// Filter platform speed: 24 MP RGBA8 bitmap in, RGBA8 bitmap out through a
// context, reported as megapixels per second (counter MPps).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/filters/CIContext.h"
#include "platform/filters/CIFilter.h"

namespace {

using namespace halvane;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr double kMegapixels = kWidth * double(kHeight) / 1e6;

uint32_t hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    return x ^ (x >> 16);
}

// Photograph-like: smooth colour gradients with a little noise.
BitmapRef makePhoto() {
    BitmapRef b = Bitmap::createUninitialized(kWidth, kHeight);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* p = b->row(y);
        for (int x = 0; x < kWidth; ++x, p += 4) {
            uint32_t n = hash(uint32_t(y * kWidth + x)) & 15u;
            p[0] = uint8_t(std::min(255u, uint32_t(x * 220 / kWidth) + n));
            p[1] = uint8_t(std::min(255u, uint32_t(y * 200 / kHeight) + n + 20));
            p[2] = uint8_t(std::min(255u, uint32_t(128 + 100 * std::sin(x * 0.002 + y * 0.003)) + n));
            p[3] = 255;
        }
    }
    return b;
}

// Grain-like: grey noise around the middle.
BitmapRef makeGrain(unsigned seed) {
    BitmapRef b = Bitmap::createUninitialized(kWidth, kHeight);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* p = b->row(y);
        for (int x = 0; x < kWidth; ++x, p += 4) {
            uint8_t v = uint8_t(96 + (hash(uint32_t(y * kWidth + x) ^ seed) & 63u));
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    }
    return b;
}

CIFloatData makeCube() {
    const int n = 64;
    auto data = std::make_shared<std::vector<float>>(size_t(n) * n * n * 4);
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                float* t = data->data() + ((k * n + j) * n + i) * 4;
                double r = i / 63.0, g = j / 63.0, b = k / 63.0;
                t[0] = float(std::pow(r, 0.8) * 0.9 + 0.05 * b);
                t[1] = float(0.1 + 0.8 * g * g + 0.05 * r);
                t[2] = float(std::sqrt(b) * 0.85 + 0.1 * g);
                t[3] = 1.0f;
            }
    return data;
}

struct Inputs {
    CIImageRef photo = CIImage::imageWithCGImage(makePhoto());
    CIImageRef grain = CIImage::imageWithCGImage(makeGrain(1));
    CIImageRef texture = CIImage::imageWithCGImage(makeGrain(2));
    CIFloatData cube = makeCube();
};

const Inputs& inputs() {
    static const Inputs in;
    return in;
}

using Param = std::pair<const char*, CIFilter::Value>;

CIImageRef applyFilter(const char* name, const std::vector<Param>& params) {
    auto f = CIFilter::filterWithName(name);
    for (const auto& [key, value] : params) {
        std::visit(
            [&, k = key](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (!std::is_same_v<T, std::monostate>) f->setValue(v, k);
            },
            value);
    }
    return f->outputImage();
}

CIImageRef cubeOf(const CIImageRef& in) {
    return applyFilter("CIColorCube", {{"inputImage", in}, {"inputCubeDimension", 64.0f}, {"inputCubeData", inputs().cube}});
}

void renderLoop(benchmark::State& state, const std::function<CIImageRef()>& build) {
    auto context = CIContext::context();
    for (auto _ : state) {
        CIImageRef image = build();
        BitmapRef out = context->createCGImage(image, image->extent());
        if (!out) {
            state.SkipWithError("render failed");
            break;
        }
        benchmark::DoNotOptimize(out->data());
    }
    state.counters["MPps"] = benchmark::Counter(double(state.iterations()) * kMegapixels, benchmark::Counter::kIsRate);
}

// The film look: colour cube on the picture, overlaid on grain.
void BM_CubeOverlay24MP(benchmark::State& state) {
    const Inputs& in = inputs();
    renderLoop(state, [&] {
        return applyFilter("CIOverlayBlendMode", {{"inputImage", cubeOf(in.photo)}, {"inputBackgroundImage", in.grain}});
    });
}
BENCHMARK(BM_CubeOverlay24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same into one bitmap kept across frames, as the camera preview and the
// darkroom's renderer do: without the kernel clearing 96 MB of fresh pages
// per frame, which the entry above includes.
void BM_CubeOverlayInto24MP(benchmark::State& state) {
    const Inputs& in = inputs();
    auto context = CIContext::context();
    BitmapRef out = Bitmap::createUninitialized(kWidth, kHeight);
    for (auto _ : state) {
        CIImageRef image =
            applyFilter("CIOverlayBlendMode", {{"inputImage", cubeOf(in.photo)}, {"inputBackgroundImage", in.grain}});
        if (!out || !context->renderInto(image, *out)) {
            state.SkipWithError("render failed");
            break;
        }
        benchmark::DoNotOptimize(out->data());
    }
    state.counters["MPps"] = benchmark::Counter(double(state.iterations()) * kMegapixels, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CubeOverlayInto24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// A texture layer: screen with the texture, mixed back at 60 % by a constant grey mask.
void BM_TextureChain24MP(benchmark::State& state) {
    const Inputs& in = inputs();
    renderLoop(state, [&] {
        auto screened = applyFilter("CIScreenBlendMode", {{"inputImage", in.photo}, {"inputBackgroundImage", in.texture}});
        auto grey = applyFilter("CIConstantColorGenerator", {{"inputColor", CIColor{0.6, 0.6, 0.6, 1.0}}});
        return applyFilter("CIBlendWithMask",
                     {{"inputImage", screened}, {"inputBackgroundImage", in.photo}, {"inputMaskImage", grey}});
    });
}
BENCHMARK(BM_TextureChain24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Filter24MP(benchmark::State& state, const char* name, std::vector<Param> params) {
    const Inputs& in = inputs();
    renderLoop(state, [&] {
        std::vector<Param> all = params;
        const std::string n = name;
        if (n == "CIConstantColorGenerator") {
            return applyFilter(name, all)->imageByCroppingToRect(CIRect::make(0, 0, kWidth, kHeight));
        }
        all.emplace_back("inputImage", in.photo);
        if (n == "CIOverlayBlendMode" || n == "CIScreenBlendMode" || n == "CIBlendWithMask")
            all.emplace_back("inputBackgroundImage", in.grain);
        if (n == "CIBlendWithMask") all.emplace_back("inputMaskImage", in.texture);
        if (n == "CIColorCube") {
            all.emplace_back("inputCubeDimension", 64.0f);
            all.emplace_back("inputCubeData", in.cube);
        }
        return applyFilter(name, all);
    });
}

#define FILTER_BENCH(name, ...)                                                              \
    BENCHMARK_CAPTURE(BM_Filter24MP, name, #name, std::vector<Param>{__VA_ARGS__}) \
        ->Unit(benchmark::kMillisecond)                                                      \
        ->UseRealTime()

FILTER_BENCH(CIColorCube);
FILTER_BENCH(CIOverlayBlendMode);
FILTER_BENCH(CIScreenBlendMode);
FILTER_BENCH(CIBlendWithMask);
FILTER_BENCH(CIConstantColorGenerator, {"inputColor", CIColor{0.2, 0.4, 0.6, 1.0}});
FILTER_BENCH(CIExposureAdjust, {"inputEV", 0.7f});
FILTER_BENCH(CIColorControls, {"inputContrast", 1.3f}, {"inputSaturation", 0.8f});
FILTER_BENCH(CIVibrance, {"inputAmount", 0.5f});
FILTER_BENCH(CISharpenLuminance);
FILTER_BENCH(CITemperatureAndTint, {"inputNeutral", CIVector::vectorWithX(4500, 0)});
FILTER_BENCH(CIVignette, {"inputRadius", 1.0f}, {"inputIntensity", 0.75f});
FILTER_BENCH(CIHighlightShadowAdjust, {"inputHighlightAmount", 0.7f}, {"inputShadowAmount", 0.4f});
FILTER_BENCH(CIStraightenFilter, {"inputAngle", 0.1f});
FILTER_BENCH(CICrop, {"inputRectangle", CIVector::vectorWithCGRect(CIRect::make(1, 1, kWidth - 2, kHeight - 2))});

} // namespace
