// Full-resolution development from file to file on a 17.9 MP photograph:
// band by band with each way of sharing the work between the two threads and
// each band height, the layer-by-layer development it replaces, and what a
// texture costs the first time and from the cache.
// Resources come from the main build's generated set (build/resources).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchSupport.h"
#include "film/FilmEngine.h"
#include "film/FilmLook.h"
#include "foundation/DarkroomGeometry.h"
#include "foundation/ImageExtensions.h"
#include "layers/DarkroomLayer.h"
#include "layers/DarkroomTextureLayer.h"
#include "layers/LayerEngine.h"
#include "platform/Paths.h"
#include "platform/image/ImageCodec.h"
#include "print/Development.h"
#include "print/StreamingDevelopment.h"

namespace {

using namespace halvane;
namespace fs = std::filesystem;

constexpr int kWidth = 5640;
constexpr int kHeight = 3172;


std::string workFolder() {
    static const std::string dir = [] {
        const std::string d = (fs::temp_directory_path() / "halvane-developbench").string();
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// The photograph as a baseline quality-92 JPEG file, made once.
const std::string& photoFile() {
    static const std::string path = [] {
        const std::string p = workFolder() + "/photo.jpg";
        if (!fs::exists(p)) std::ofstream(p, std::ios::binary) << *encodeJpeg(*bench::cameraLikePhoto(kWidth, kHeight), 0.92);
        return p;
    }();
    return path;
}

bool setUp(benchmark::State& state) {
    if (bench::useBuiltResources()) return true;
    state.SkipWithError("build the resources first (build/resources)");
    return false;
}

PrintRef makePrint(bool six) { return bench::filmPrint(six); }

void developByBands(benchmark::State& state, bool six, StreamingDevelopment::Split split, int bandRows) {
    if (!setUp(state)) return;
    PrintRef print = makePrint(six);
    const StreamingDevelopment::Photo photo{photoFile(), workFolder() + "/out.jpg", ImageFormat::Jpeg, 0.92};
    StreamingDevelopment::Options options;
    options.split = split;
    options.bandRows = bandRows;
    for (auto _ : state) {
        StreamingDevelopment development(print, options);
        bool ok = false;
        development.run({photo}, [&](size_t, const StreamingDevelopment::Outcome& outcome) { ok = outcome.ok; });
        if (!ok) state.SkipWithError("the development failed");
    }
    state.counters["MPps"] = benchmark::Counter(double(state.iterations()) * kWidth * kHeight / 1e6,
                                                benchmark::Counter::kIsRate);
}

// The film alone, with each sharing of the work.
void BM_BandsFilm17MP(benchmark::State& state) {
    developByBands(state, false, StreamingDevelopment::Split(state.range(0)), 64);
}
BENCHMARK(BM_BandsFilm17MP)->Arg(0)->Arg(1)->Arg(2)->ArgName("split")->Unit(benchmark::kMillisecond)->UseRealTime();

// The film alone, with each band height.
void BM_BandsFilmRows17MP(benchmark::State& state) {
    developByBands(state, false, StreamingDevelopment::Split::Shared, int(state.range(0)));
}
BENCHMARK(BM_BandsFilmRows17MP)
    ->Arg(16)->Arg(32)->Arg(64)->Arg(128)->Arg(256)
    ->ArgName("rows")->Unit(benchmark::kMillisecond)->UseRealTime();

// Six layers, the textures from the cache after the first run (a batch).
void BM_BandsSixLayers17MP(benchmark::State& state) {
    developByBands(state, true, StreamingDevelopment::Split(state.range(0)), 64);
}
BENCHMARK(BM_BandsSixLayers17MP)->Arg(0)->Arg(1)->Arg(2)->ArgName("split")->Unit(benchmark::kMillisecond)->UseRealTime();

// The layer-by-layer development of the whole picture it replaces: decode,
// develop, encode, write.
void BM_WholeFilm17MP(benchmark::State& state) {
    if (!setUp(state)) return;
    PrintRef print = makePrint(false);
    for (auto _ : state) {
        BitmapRef photo = decodeImageFile(photoFile());
        LayerEngine engine;
        engine.addNegativeWithoutFitting(photo);
        Development::Options options;
        options.restoreEngine = false;
        options.postProgress = false;
        Development development(engine, print, options);
        BitmapRef developed = development.developNow();
        if (!developed || !writeImageFile(*developed, workFolder() + "/whole.jpg", ImageFormat::Jpeg, 0.92))
            state.SkipWithError("the development failed");
    }
}
BENCHMARK(BM_WholeFilm17MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// A texture read and sized to the photograph: the first time, then from the cache.
void BM_TextureForPicture17MP(benchmark::State& state) {
    if (!setUp(state)) return;
    const bool cached = state.range(0) != 0;
    DarkroomTextureLayer::textureForPicture("dust_2.jpg", kWidth, kHeight);
    for (auto _ : state) {
        if (!cached) DarkroomTextureLayer::forgetCachedTextures();
        benchmark::DoNotOptimize(DarkroomTextureLayer::textureForPicture("dust_2.jpg", kWidth, kHeight));
    }
}
BENCHMARK(BM_TextureForPicture17MP)->Arg(0)->Arg(1)->ArgName("cached")->Unit(benchmark::kMillisecond)->UseRealTime();

// Sizing a decoded texture to the photograph: in one piece, as the darkroom
// did before, and in the fixed chunks of rows that bands share now.
void BM_SizeTexture17MP(benchmark::State& state) {
    if (!setUp(state)) return;
    const BitmapRef source = decodeImageFile(Paths::resourcePath("dust_2.jpg"));
    if (!source) {
        state.SkipWithError("no texture");
        return;
    }
    for (auto _ : state) {
        if (state.range(0) == 0)
            benchmark::DoNotOptimize(imageByScalingProportionallyToMinimumSize(source, PixelSize{kWidth, kHeight}));
        else
            benchmark::DoNotOptimize(DarkroomTextureLayer::makeTextureImage(source, kWidth, kHeight));
    }
}
BENCHMARK(BM_SizeTexture17MP)->Arg(0)->Arg(1)->ArgName("chunks")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
