// Darkroom editing speed on a display negative of 1242 x 1656 (about 2 MP,
// a 414 x 552 point fit at scale 3) under a stack of film, light leak, dust,
// exposure, contrast and vignette; and fitting a 24 MP photograph to it.
// Resources come from the main build's generated set when it is complete,
// else realistic stand-ins are made in a temporary folder.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "film/FilmEngine.h"
#include "foundation/Util.h"
#include "layers/LayerEngine.h"
#include "platform/Paths.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/PngCodec.h"
#include "layers/DarkroomRenderer.h"
#include "layers/ImageDisplay.h"
#include "platform/Dispatch.h"
#include "print/Development.h"
#include "print/DevelopmentJob.h"
#include "print/Print.h"

namespace {

using namespace halvane;
namespace fs = std::filesystem;

constexpr int kPhotoWidth = 4242;  // 24 MP at 3:4
constexpr int kPhotoHeight = 5656;
constexpr int kDisplayWidth = 1242;
constexpr int kDisplayHeight = 1656;

uint32_t hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    return x ^ (x >> 16);
}

// Smooth colour gradients with a little noise.
BitmapRef makePhoto(int width, int height) {
    BitmapRef b = Bitmap::createUninitialized(width, height);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        uint8_t* p = b->row(y);
        for (int x = 0; x < width; ++x, p += 4) {
            const uint32_t n = hash(uint32_t(y * width + x)) & 15u;
            p[0] = uint8_t(std::min(255u, uint32_t(x * 220 / width) + n));
            p[1] = uint8_t(std::min(255u, uint32_t(y * 200 / height) + n + 20));
            p[2] = uint8_t(std::min(255u, uint32_t(128 + 100 * std::sin(x * 0.002 + y * 0.003)) + n));
            p[3] = 255;
        }
    }
    return b;
}

BitmapRef makeNoise(int width, int height, int base, int spread, uint32_t seed) {
    BitmapRef b = Bitmap::createUninitialized(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* p = b->row(y);
        for (int x = 0; x < width; ++x, p += 4) {
            p[0] = p[1] = p[2] = uint8_t(base + int(hash(uint32_t(y * width + x) ^ seed) % uint32_t(spread)));
            p[3] = 255;
        }
    }
    return b;
}

// A lookup that shifts the colours a little, so the cube does real work.
BitmapRef makeLut() {
    BitmapRef b = Bitmap::createUninitialized(512, 512);
    for (int py = 0; py < 512; ++py)
        for (int px = 0; px < 512; ++px) {
            uint8_t* p = b->pixel(px, py);
            const int t = (py / 64) * 8 + px / 64;
            p[0] = uint8_t(std::lround(std::pow((px % 64) / 63.0, 0.9) * 255));
            p[1] = uint8_t(std::lround((py % 64) / 63.0 * 245));
            p[2] = uint8_t(std::lround(t / 63.0 * 230 + 10));
            p[3] = 255;
        }
    return b;
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

bool hasResources(const std::string& folder) {
    for (const char* name : {"lut_1.png", "lut_2.png", "grain_400.png", "light_leak_1.png", "dust_1.jpg"})
        if (!fs::exists(folder + "/" + name)) return false;
    return true;
}

std::string resourceFolder() {
    // The main build beside this source tree.
    const std::string generated = (fs::path(__FILE__).parent_path().parent_path() / "build" / "resources").string();
    if (hasResources(generated)) return generated;
    static const std::string made = [] {
        const std::string dir = (fs::temp_directory_path() / "halvane-layerbench").string();
        fs::create_directories(dir);
        if (!hasResources(dir)) {
            writeBytes(dir + "/lut_1.png", *encodePng(*makeLut()));
            writeBytes(dir + "/lut_2.png", *encodePng(*makeLut()));
            writeBytes(dir + "/grain_400.png", *encodePng(*makeNoise(1024, 1024, 96, 64, 7)));
            writeBytes(dir + "/light_leak_1.png", *encodePng(*makePhoto(2400, 1600)));
            writeBytes(dir + "/dust_1.jpg", *encodeJpeg(*makeNoise(4000, 2667, 0, 40, 11), 0.9));
        }
        return dir;
    }();
    return made;
}

FilmRef film(int id, int iso) {
    auto f = std::make_shared<Film>();
    f->setFilmId(id);
    f->setPackage("color");
    f->setManufacturer("Bench");
    f->setFilmName("Film " + std::to_string(id));
    f->setIso(iso);
    return f;
}

LayerInformationRef record(int code, const char* key = nullptr, double keyValue = 0, double filterValue = -1) {
    auto r = std::make_shared<LayerInformation>();
    r->setNumber("layertype", code);
    r->setNumber("visible", 1);
    if (key) r->setNumber(key, keyValue);
    if (filterValue >= 0) r->setNumber("filtervalue", filterValue);
    return r;
}

const BitmapRef& photo24() {
    static BitmapRef photo = makePhoto(kPhotoWidth, kPhotoHeight);
    return photo;
}

void setUpScreen(LayerEngine& engine) {
    ScreenModel screen;
    screen.scale = screen.nativeScale = 3.0;
    Util::setScreenModel(screen);
    engine.setDisplayFitBox({414, 600});  // 3:4 pictures fit 414 x 552 points
}

// An engine holding the photograph and the six-layer stack, run once.
std::unique_ptr<LayerEngine> makeEditingEngine(benchmark::State& state) {
    Paths::setResourceFolder(resourceFolder());
    FilmEngine::getInstance().setFilmsForTesting({film(1, 400), film(2, 400)});
    auto engine = std::make_unique<LayerEngine>();
    setUpScreen(*engine);
    engine->addNegativeToLayerEngine(photo24());
    const CIRect extent = engine->getNegative()->extent();
    if (extent.width != kDisplayWidth || extent.height != kDisplayHeight) {
        state.SkipWithError("the display negative is not 1242 x 1656");
        return nullptr;
    }
    Print print;
    print.getLayerInformationArray() = {record(kLayerFilm, "filmid", 1),
                                        record(kLayerLightLeak, "lightleakid", 1, 0.8),
                                        record(kLayerDust, "dustid", 1, 0.6),
                                        record(kLayerExposure, nullptr, 0, 0.3),
                                        record(kLayerContrast, nullptr, 0, 1.1),
                                        record(kLayerVignette, nullptr, 0, 1.0)};
    engine->createLayersFromPrint(print.getLayerInformationArray());
    engine->remakeTargetChain();
    if (!engine->getEndFilter()) {
        state.SkipWithError("the stack rendered nothing");
        return nullptr;
    }
    return engine;
}

void BM_RemakeLastLayer2MP(benchmark::State& state) {
    auto engine = makeEditingEngine(state);
    if (!engine) return;
    DarkroomLayerRef vignette = engine->getLayerAtPosition(5);
    int i = 0;
    for (auto _ : state) {
        vignette->setFilterValue(0.8 + 0.1 * (i++ % 5));
        engine->remakeTargetChain();
        benchmark::DoNotOptimize(engine->getEndFilter());
    }
}
BENCHMARK(BM_RemakeLastLayer2MP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RemakeAllLayers2MP(benchmark::State& state) {
    auto engine = makeEditingEngine(state);
    if (!engine) return;
    DarkroomLayerRef filmLayer = engine->getLayerAtPosition(0);
    int i = 0;
    for (auto _ : state) {
        filmLayer->recreateFilterData(i++ % 2 ? "1" : "2");
        engine->remakeTargetChain();
        benchmark::DoNotOptimize(engine->getEndFilter());
    }
}
BENCHMARK(BM_RemakeAllLayers2MP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AddNegative24MP(benchmark::State& state) {
    LayerEngine engine;
    setUpScreen(engine);
    const BitmapRef& photo = photo24();
    for (auto _ : state) {
        engine.addNegativeToLayerEngine(photo);
        benchmark::DoNotOptimize(engine.getNegative());
    }
    const CIRect extent = engine.getNegative()->extent();
    if (extent.width != kDisplayWidth || extent.height != kDisplayHeight)
        state.SkipWithError("the display negative is not 1242 x 1656");
}
BENCHMARK(BM_AddNegative24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// Counts the pictures it is handed.
class CountingDisplay : public ImageDisplay {
public:
    void setImage(const CIImageRef& image) override {
        if (image) ++shown;
    }
    int shown = 0;
};

// A slider step on the last of six layers, from the value change to the
// display bitmap handed over on the main queue by the background renderer.
void BM_SliderToBitmap2MP(benchmark::State& state) {
    auto loop = std::make_shared<RunLoop>(1);
    loop->adoptCurrentThread();
    Dispatch::setBackend(loop);
    auto engine = makeEditingEngine(state);
    if (engine) {
        auto display = std::make_shared<CountingDisplay>();
        engine->setImageView(display);
        engine->setRenderer(DarkroomRenderer::create());
        DarkroomLayerRef vignette = engine->getLayerAtPosition(5);
        int i = 0;
        for (auto _ : state) {
            const int before = display->shown;
            vignette->setFilterValue(0.8 + 0.1 * (i++ % 5));
            engine->remakeTargetChain();
            if (!loop->runUntil([&] { return display->shown > before; }, 10.0)) {
                state.SkipWithError("no picture was delivered");
                break;
            }
        }
        engine->setRenderer(nullptr);
        loop->runFor(0.05);
    }
    Dispatch::setBackend(nullptr);
}
BENCHMARK(BM_SliderToBitmap2MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// From cancelling a 24 MP export in the middle of a layer to its cancelled
// outcome on the main queue (the darkroom's stack was never touched).
void BM_CancelExport24MP(benchmark::State& state) {
    auto loop = std::make_shared<RunLoop>(1);
    loop->adoptCurrentThread();
    Dispatch::setBackend(loop);
    auto engine = makeEditingEngine(state);
    if (engine) {
        auto print = Development::updateCurrentPrintWithDataFromLayerEngine(*engine);
        for (auto _ : state) {
            bool progressed = false, finished = false, cancelled = false;
            auto job = DevelopmentJob::start(
                *print, photo24(), {}, [&](const DevelopmentJob::Progress&) { progressed = true; },
                [&](const DevelopmentJob::Outcome& outcome) {
                    finished = true;
                    cancelled = outcome.cancelled;
                });
            // Let it finish one layer and start on the next.
            loop->runUntil([&] { return progressed; }, 30.0);
            loop->runFor(0.02);
            const auto start = std::chrono::steady_clock::now();
            job->cancel();
            loop->runUntil([&] { return finished; }, 30.0);
            const auto stop = std::chrono::steady_clock::now();
            if (!cancelled) {
                state.SkipWithError("the export finished before it was cancelled");
                break;
            }
            state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        }
    }
    Dispatch::setBackend(nullptr);
}
BENCHMARK(BM_CancelExport24MP)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace
