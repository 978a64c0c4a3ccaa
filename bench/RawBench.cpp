// Raw photographs: from a 24 MP DNG to the darkroom's first picture.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "BenchSupport.h"
#include "foundation/DarkroomGeometry.h"
#include "foundation/Util.h"
#include "platform/image/ImageCodec.h"
#include "raw/DngWriter.h"

using namespace halvane;

namespace {

// A 6000 x 4000 DNG (16-bit Bayer mosaic, uncompressed, 48 MB) of a
// camera-like scene, written once per run and removed at its end.
char gRawPath[512];

void removeRawFile() { std::remove(gRawPath); }

const char* rawFile() {
    static const bool written = [] {
        const std::string file =
            (std::filesystem::temp_directory_path() / ("halvane-bench-" + std::to_string(::getpid()) + ".dng")).string();
        std::snprintf(gRawPath, sizeof gRawPath, "%s", file.c_str());
        test::DngOptions options;
        options.sensorResponse = {0.55, 1.0, 0.75};
        options.whiteLevel = 16383;
        options.blackLevel = 512;
        const std::string bytes = test::makeDng(*bench::cameraLikePhoto(6000, 4000), options);
        std::ofstream(gRawPath, std::ios::binary) << bytes;
        std::atexit(removeRawFile);
        return true;
    }();
    (void)written;
    return gRawPath;
}

// What the darkroom does before its first picture: the header, then a decode
// only as large as the screen needs (at a 2x screen), which for a raw file is
// the half-size development.
void BM_OpenRaw24MP(benchmark::State& state) {
    const std::string path = rawFile();
    const Util::Size points = DarkroomGeometry::defaultWindow().displayFitBox();
    const Util::Size box{points.width * 2, points.height * 2};
    for (auto _ : state) {
        std::string reason;
        auto info = readImageInfoFile(path, &reason);
        if (!info) {
            state.SkipWithError(reason.c_str());
            return;
        }
        const Util::Size fitted = Util::getSizeThatFitsInCGSize(
            {double(info->uprightWidth()), double(info->uprightHeight())}, box);
        DecodeOptions options;
        if (decodesReduced(info->format) && info->uprightWidth() >= 2 * fitted.width &&
            info->uprightHeight() >= 2 * fitted.height) {
            options.minWidth = int(std::ceil(fitted.width));
            options.minHeight = int(std::ceil(fitted.height));
        }
        BitmapRef picture = decodeImageFile(path, options, &reason);
        if (!picture) {
            state.SkipWithError(reason.c_str());
            return;
        }
        benchmark::DoNotOptimize(picture);
        state.counters["width"] = picture->width();
    }
}
BENCHMARK(BM_OpenRaw24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
