// The darkroom at actual pixels on a 24 MP photograph with six layers: from
// the zoom to an 800 x 800-point view developed (the development made, the
// bands in view developed), and one pan step with half the bands new.

#include <benchmark/benchmark.h>

#include <algorithm>

#include "BenchSupport.h"
#include "print/RegionDevelopment.h"

namespace {

using namespace halvane;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kViewRows = 800; // 800 points at one device pixel each

const BitmapRef& photo() {
    static const BitmapRef picture = bench::cameraLikePhoto(kWidth, kHeight);
    return picture;
}

// Bands holding rows [top, top + count).
std::vector<int> bandsFor(const RegionDevelopment& region, int top, int count) {
    std::vector<int> bands;
    for (int i = top / region.bandRows(); i < region.bandCount() && i * region.bandRows() < top + count; ++i)
        bands.push_back(i);
    return bands;
}

void BM_ZoomActualPixels24MP(benchmark::State& state) {
    if (!bench::useBuiltResources()) {
        state.SkipWithError("build the resources first (build/resources)");
        return;
    }
    const PrintRef print = bench::filmPrint(true);
    for (auto _ : state) {
        std::string why;
        auto region = RegionDevelopment::make({print, photo(), {}, {}}, &why);
        if (!region) {
            state.SkipWithError(why.c_str());
            break;
        }
        // The middle of the photograph, as Ctrl+1 shows it.
        for (int index : bandsFor(*region, (kHeight - kViewRows) / 2, kViewRows))
            benchmark::DoNotOptimize(region->developBand(index));
    }
}
BENCHMARK(BM_ZoomActualPixels24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZoomPan24MP(benchmark::State& state) {
    if (!bench::useBuiltResources()) {
        state.SkipWithError("build the resources first (build/resources)");
        return;
    }
    std::string why;
    auto region = RegionDevelopment::make({bench::filmPrint(true), photo(), {}, {}}, &why);
    if (!region) {
        state.SkipWithError(why.c_str());
        return;
    }
    const int top = (kHeight - kViewRows) / 2;
    const std::vector<int> shown = bandsFor(*region, top, kViewRows);
    // Half a view down: the bands not shown before are developed.
    const std::vector<int> after = bandsFor(*region, top + kViewRows / 2, kViewRows);
    std::vector<int> fresh;
    for (int index : after)
        if (std::find(shown.begin(), shown.end(), index) == shown.end()) fresh.push_back(index);
    for (auto _ : state)
        for (int index : fresh) benchmark::DoNotOptimize(region->developBand(index));
    state.counters["bands"] = double(fresh.size());
}
BENCHMARK(BM_ZoomPan24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
