// Codec and resampling speed on a 24 MP photograph-like picture.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "BenchSupport.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/Resample.h"

namespace {

using namespace halvane;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
// 6000 x 4000 / 1e6 = 24.0 megapixels per picture.
constexpr double kMegapixels = kWidth * double(kHeight) / 1e6;


// A function-local static, built on first use, so the cost of generating it falls outside every
// timed loop and all benchmarks share it.
const Bitmap& photo() {
    static const BitmapRef picture = bench::cameraLikePhoto(kWidth, kHeight);
    return *picture;
}

const std::string& photoJpeg() {
    // Encoded once at quality 0.92 and shared by the decode benchmarks; the optional is
    // dereferenced, so the encode must succeed.
    static const std::string bytes = *encodeJpeg(photo(), 0.92);
    return bytes;
}

// kIsRate divides the total by elapsed time. For example, 10 iterations of 24 MP in 2 s gives 120
// MPps.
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
    // Source megapixels per second: each iteration counts the whole 24 MP.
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
    // The rate counts the 24 MP source even though the output is 1/8 in each dimension.
    setRate(state, kMegapixels);
}
BENCHMARK(BM_DecodeJpeg24MPEighth)->Unit(benchmark::kMillisecond)->UseRealTime();

// 6000 x 4000 -> 1732 x 1155 (2 MP), MPps counts source pixels.
void BM_Resample24MPTo2MP(benchmark::State& state) {
    const Bitmap& picture = photo();
    for (auto _ : state) {
        // 1732 x 1155 is about 2.0 MP, keeping the 3:2 shape of the source.
        BitmapRef b = resample(picture, 1732, 1155);
        if (!b) state.SkipWithError("resample failed");
        benchmark::DoNotOptimize(b);
    }
    setRate(state, kMegapixels);
}
BENCHMARK(BM_Resample24MPTo2MP)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
