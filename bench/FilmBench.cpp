// The film look's two preparations: turning a 512 x 512 lookup picture into
// cube data, and tiling a 24 MP grain canvas from an ISO's texture.
#include <benchmark/benchmark.h>

#include <cmath>

#include "film/FilmLook.h"
#include "foundation/Util.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/PngCodec.h"

namespace {

using namespace halvane;

BitmapRef identityLut() {
    auto lut = Bitmap::createUninitialized(512, 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            uint8_t* p = lut->pixel(x, y);
            p[0] = uint8_t(std::lround((x % 64) * 255.0 / 63));
            p[1] = uint8_t(std::lround((y % 64) * 255.0 / 63));
            p[2] = uint8_t(std::lround(((y / 64) * 8 + x / 64) * 255.0 / 63));
            p[3] = 255;
        }
    return lut;
}

// From the PNG file's bytes, as when a film is chosen for the first time.
void BM_LutToCube(benchmark::State& state) {
    const std::string png = *encodePng(*identityLut());
    for (auto _ : state) {
        BitmapRef lut = decodeImage(png);
        CIFloatData cube = FilmLook::cubeDataFromLUTImage(*lut, 64);
        benchmark::DoNotOptimize(cube);
    }
}
BENCHMARK(BM_LutToCube)->Unit(benchmark::kMillisecond)->UseRealTime();

// The shipped grain when the build made it, else a texture of the same size.
void BM_Grain24MP(benchmark::State& state) {
    std::string iso = "400";
    if (Paths::resourcePath("grain_400.png").empty()) {
        static std::string folder = "/tmp/halvane-bench-grain";
        makeDirectories(folder);
        auto texture = Bitmap::createUninitialized(1024, 1024);
        for (size_t i = 0; i < texture->byteCount(); ++i) texture->data()[i] = (i % 4 == 3) ? 255 : uint8_t(i * 7919);
        writeFileAtomically(folder + "/grain_400.png", *encodePng(*texture));
        Paths::setResourceFolder(folder);
    }
    for (auto _ : state) {
        BitmapRef grain = Util::createGrainImageWithSize(6000, 4000, 400, 1.0);
        benchmark::DoNotOptimize(grain);
    }
    state.counters["MPps"] = benchmark::Counter(24.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Grain24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
