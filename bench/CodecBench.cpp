// Codec and resampling speed on a 24 MP photograph-like picture.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/image/ImageCodec.h"
#include "platform/image/Resample.h"

namespace {

using namespace halvane;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr double kMegapixels = kWidth * double(kHeight) / 1e6;

// Smooth gradients and broad shapes like sky and skin, plus fine texture and
// sensor-like noise so the encoder sees real detail.
BitmapRef makePhoto() {
    BitmapRef b = Bitmap::createUninitialized(kWidth, kHeight);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* p = b->row(y);
        uint32_t seed = uint32_t(y) * 2654435761u + 12345u;
        for (int x = 0; x < kWidth; ++x, p += 4) {
            seed = seed * 1664525u + 1013904223u;
            const double noise = double(seed >> 24) / 255.0 * 10.0 - 5.0;
            const double u = x / double(kWidth), v = y / double(kHeight);
            const double shape = 40.0 * std::sin(u * 7.0 + std::cos(v * 5.0) * 2.0) * std::cos(v * 4.0);
            const double texture = 12.0 * std::sin(x * 0.9) * std::sin(y * 0.7) * (u > 0.5 ? 1.0 : 0.2);
            auto clamp = [](double c) { return uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, c)))); };
            p[0] = clamp(90 + 120 * u + shape + texture + noise);
            p[1] = clamp(70 + 100 * v + shape * 0.5 + texture + noise);
            p[2] = clamp(160 - 90 * v + texture * 0.5 + noise);
            p[3] = 255;
        }
    }
    return b;
}

const Bitmap& photo() {
    static const BitmapRef picture = makePhoto();
    return *picture;
}

const std::string& photoJpeg() {
    static const std::string bytes = *encodeJpeg(photo(), 0.92);
    return bytes;
}

void setRate(benchmark::State& state, double megapixelsPerIteration) {
    state.counters["MPps"] =
        benchmark::Counter(double(state.iterations()) * megapixelsPerIteration, benchmark::Counter::kIsRate);
}

void BM_DecodeJpeg24MP(benchmark::State& state) {
    const std::string& jpeg = photoJpeg();
    for (auto _ : state) {
        BitmapRef b = decodeImage(jpeg);
        if (!b) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(b);
    }
    setRate(state, kMegapixels);
    state.counters["fileMB"] = double(jpeg.size()) / 1e6;
}
BENCHMARK(BM_DecodeJpeg24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodeJpeg24MP(benchmark::State& state) {
    const Bitmap& picture = photo();
    for (auto _ : state) {
        auto bytes = encodeJpeg(picture, 0.92);
        if (!bytes) state.SkipWithError("encode failed");
        benchmark::DoNotOptimize(bytes);
    }
    setRate(state, kMegapixels);
}
BENCHMARK(BM_EncodeJpeg24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// Thumbnails: libjpeg-turbo's scaled IDCT at 1/8 (750 x 500).
void BM_DecodeJpeg24MPEighth(benchmark::State& state) {
    const std::string& jpeg = photoJpeg();
    DecodeOptions options;
    options.scaleDenominator = 8;
    for (auto _ : state) {
        BitmapRef b = decodeImage(jpeg, options);
        if (!b) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(b);
    }
    setRate(state, kMegapixels);
}
BENCHMARK(BM_DecodeJpeg24MPEighth)->Unit(benchmark::kMillisecond)->UseRealTime();

// 6000 x 4000 -> 1732 x 1155 (2 MP), MPps counts source pixels.
void BM_Resample24MPTo2MP(benchmark::State& state) {
    const Bitmap& picture = photo();
    for (auto _ : state) {
        BitmapRef b = resample(picture, 1732, 1155);
        if (!b) state.SkipWithError("resample failed");
        benchmark::DoNotOptimize(b);
    }
    setRate(state, kMegapixels);
}
BENCHMARK(BM_Resample24MPTo2MP)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
