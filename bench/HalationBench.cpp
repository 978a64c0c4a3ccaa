// Halation on a 24 MP photograph (6000 x 4000) with lights above its
// threshold, whole and band by band with its margin.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "layers/Halation.h"
#include "platform/image/Bitmap.h"

namespace {

using namespace halvane;

constexpr int kWidth = 6000, kHeight = 4000;

// A dusky scene: a ramp with bright lamps and a lit band of windows.
BitmapRef scene() {
    static BitmapRef picture = [] {
        BitmapRef p = Bitmap::createUninitialized(kWidth, kHeight);
#pragma omp parallel for schedule(static)
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* q = p->pixel(x, y);
                const bool lamp = std::hypot((x % 1500) - 750.0, (y % 1300) - 500.0) < 90 || (y > 3000 && y < 3100);
                q[0] = lamp ? 252 : uint8_t(20 + x % 97);
                q[1] = lamp ? 240 : uint8_t(30 + y % 61);
                q[2] = lamp ? 220 : uint8_t(50 + (x + y) % 41);
                q[3] = 255;
            }
        return p;
    }();
    return picture;
}

void BM_Halation24MP(benchmark::State& state) {
    BitmapRef picture = scene();
    for (auto _ : state) {
        BitmapRef out = Halation::apply(*picture, 0.5);
        benchmark::DoNotOptimize(out);
    }
    state.counters["MPps"] = benchmark::Counter(double(kWidth) * kHeight * 1e-6 * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Halation24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
// The same in CPU time of all threads: what it costs when the machine is shared.
BENCHMARK(BM_Halation24MP)->Name("BM_Halation24MP_cpu")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Bands as the band-by-band development makes them with halation (four
// margins tall), each with the rows around it, one after another.
void BM_HalationBands24MP(benchmark::State& state) {
    BitmapRef picture = scene();
    BitmapRef out = Bitmap::createUninitialized(kWidth, kHeight);
    const int margin = Halation::marginRows(kWidth, kHeight);
    const int band = std::max(64, 4 * margin);
    for (auto _ : state) {
        for (int top = 0; top < kHeight; top += band) {
            const int count = std::min(band, kHeight - top);
            const int inTop = std::max(0, top - margin), inEnd = std::min(kHeight, top + count + margin);
            Halation::develop(picture->row(inTop), picture->rowBytes(), inTop, inEnd - inTop, kWidth, kHeight, 0.5, top,
                              count, out->row(top), out->rowBytes());
        }
        benchmark::DoNotOptimize(out->data());
    }
    state.counters["MPps"] = benchmark::Counter(double(kWidth) * kHeight * 1e-6 * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HalationBands24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
