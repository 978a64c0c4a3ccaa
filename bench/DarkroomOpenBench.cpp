// Opening a photograph in the darkroom, and saving a copy from it.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "BenchSupport.h"
#include "darkroom/DarkroomImageView.h"
#include "darkroom/DarkroomView.h"
#include "film/FilmEngine.h"
#include "foundation/Settings.h"
#include "layers/DarkroomLayer.h"
#include "layers/DarkroomRenderer.h"
#include "layers/LayerEngine.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/SavedPhotosAlbum.h"
#include "platform/image/ImageCodec.h"
#include "platform/photos/LibraryAuthorization.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/qt/QtDispatch.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/Window.h"
#include "print/Development.h"
#include "print/SaveDestination.h"
#include "print/save/PhotoAlbumSaver.h"

using namespace halvane;

namespace {


// Red follows x, green follows y, and blue is x xor y masked to 0..127.
BitmapRef scene(int width, int height) {
    auto bitmap = Bitmap::createUninitialized(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap->pixel(0, y);
        for (int x = 0; x < width; ++x) {
            row[4 * x] = uint8_t(x * 255 / width);
            row[4 * x + 1] = uint8_t(y * 255 / height);
            row[4 * x + 2] = uint8_t((x ^ y) & 0x7f);
            row[4 * x + 3] = 255;
        }
    }
    return bitmap;
}

// The darkroom's services for one benchmark: Qt's dispatch, the films, and
// afterwards the dispatch that was there before.
class DarkroomServices {
public:
    // The earlier backend is saved in the initializer list, before install replaces it.
    DarkroomServices() : previous_(Dispatch::backend()) {
        QtDispatchBackend::install();
        // The static flag loads the film catalogue once per process, however many benchmarks make
        // services.
        static bool films = false;
        if (!films) {
            FilmEngine::getInstance().loadAndInitAllFilms();
            films = true;
        }
    }
    // The engine is reset and its renderer allowed to finish while Qt dispatch is still installed,
    // so queued work can run; then the renderer is dropped and the earlier backend returns.
    ~DarkroomServices() {
        LayerEngine& engine = LayerEngine::getInstance();
        engine.resetEverything();
        bench::pumpEventsUntil([&] { return !engine.getRenderer() || !engine.getRenderer()->isBusy(); }, 10.0);
        engine.setRenderer(nullptr);
        Dispatch::setBackend(previous_);
    }

private:
    std::shared_ptr<DispatchBackend> previous_;
};

// The folder and the file are static and made on first call, so the 24 MP encode happens once and
// the file lives until the program exits.
const std::string& jpeg24MP() {
    static QTemporaryDir dir;
    static std::string path;
    if (path.empty()) {
        path = dir.path().toStdString() + "/24mp.jpg";
        auto bytes = encodeJpeg(*scene(6000, 4000), 0.92);
        // If the encode yields nothing, a zero-byte file is written.
        std::ofstream(path, std::ios::binary) << bytes.value_or("");
    }
    return path;
}

} // namespace

// From choosing a 24 MP JPEG to the first picture through a film painted in
// the window: decode for the screen, the reveal, the film layer's render.
void BM_OpenInDarkroom24MP(benchmark::State& state) {
    const std::string path = jpeg24MP();
    DarkroomServices services;
    ManualAnimationClock clock;
    // Time to the open callback, summed over iterations and averaged at the end.
    double openedSeconds = 0.0;
    for (auto _ : state) {
        // Each iteration opens into a fresh window.
        Window window(Window::defaultSize);
        DarkroomView* darkroom = nullptr;
        const auto start = std::chrono::steady_clock::now();
        // On open, the callback records how long the opening took, then adds film layer "1" and
        // rebuilds the chain. If it gets null, darkroom stays null and the wait runs to its
        // default timeout.
        DarkroomView::openPhotoFile(window.rootView(), path, [&](DarkroomView* opened, const std::string&) {
            openedSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            darkroom = opened;
            if (!opened) return;
            LayerEngine& engine = LayerEngine::getInstance();
            engine.createOrReuseLayerOfType(kLayerFilm, "1");
            engine.useAnyChangesInCurrentEditingLayer();
            engine.remakeTargetChain();
        });
        LayerEngine& engine = LayerEngine::getInstance();
        // Done when the image view has a picture, is idle, and the engine holds exactly the one
        // film layer.
        const bool shown = bench::pumpEventsUntil([&] {
            return darkroom && darkroom->imageView() && darkroom->imageView()->pictureCount() > 0 &&
                   !darkroom->imageView()->isBusy() && engine.getNumberOfLayers() == 1;
        });
        // The clock advance finishes the reveal animation, and the grab paints the window, so
        // painting is inside the measured time.
        clock.advance(1.0);
        window.grabImage(1.0);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The time is recorded even when nothing was shown, before the error stops the loop.
        state.SetIterationTime(seconds);
        if (!shown) {
            state.SkipWithError("the darkroom showed no picture");
            break;
        }
        // The full-size decode finishes before the next round.
        bench::pumpEventsUntil([&] { return !darkroom->isLoadingFullSize(); });
        bench::pumpEventsUntil([&] { return !engine.getRenderer()->isBusy(); });
        engine.resetEverything();
    }
    // Of that, the decode for the screen and the opening of the darkroom.
    state.counters["opened_ms"] = benchmark::Counter(1000.0 * openedSeconds / double(state.iterations()));
}
BENCHMARK(BM_OpenInDarkroom24MP)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// A six-layer edit of an 18 MP photograph saved as a JPEG copy into a photo
// library, from the choice to the written file; the counters are the same
// print developed headless (the command line's work) and the JPEG encode of
// the result, for comparison.
void BM_SaveCopy18MP(benchmark::State& state) {
    // The temporary home comes first, so the settings below are written into it.
    bench::TemporaryHome home;
    const std::string homePath = home.path();
    Settings::getInstance().setUserWantsToSaveImagesWithJpeg(true);
    Settings::getInstance().setJpegCompressionWhenSavingImages(0.9);
    {
        // An inner scope, so services, library and window are gone before the home restores the
        // environment.
        DarkroomServices services;
        const std::string root = homePath + "/Pictures";
        std::filesystem::create_directories(root);
        // Access is granted before the library is made over the same folder.
        bench::grantLibraryAccess(root);
        auto shared = std::make_shared<PhotoLibrary>(root);
        PhotoLibrary& library = *shared;
        PhotoAlbumSaver::installLibraryAlbum(shared);

        ManualAnimationClock clock;
        Window window(Window::defaultSize);
        // 5184 x 3456 is about 17.9 MP.
        const BitmapRef photo = scene(5184, 3456);
        auto* darkroom = window.rootView()->addSubview(std::make_unique<DarkroomView>(window.rootView()->bounds()));
        darkroom->addImageToDarkroom(photo, std::nullopt);
        darkroom->showImage();
        LayerEngine& engine = LayerEngine::getInstance();
        // The film's paired value is unused; it takes its data "1" instead of a filter value.
        const std::pair<int, double> layers[] = {{kLayerFilm, 0},      {kLayerExposure, 0.4}, {kLayerContrast, 1.2},
                                                 {kLayerSaturation, 1.1}, {kLayerVignette, 1.0}, {kLayerSharpen, 0.6}};
        for (const auto& [type, value] : layers) {
            auto layer = engine.createOrReuseLayerOfType(type, type == kLayerFilm ? "1" : "");
            if (type != kLayerFilm) layer->setFilterValue(value);
            // Each layer's changes are committed before the next layer is created.
            engine.useAnyChangesInCurrentEditingLayer();
        }
        engine.remakeTargetChain();
        // The first render finishes before timing starts, so each save begins from an idle
        // renderer.
        bench::pumpEventsUntil([&] { return !engine.getRenderer()->isBusy(); });

        double developSeconds = 0.0;
        double encodeSeconds = 0.0;
        double stepSeconds = 0.0, lastStepSeconds = 0.0;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            // The observer is keyed by &stepSeconds. Each notification overwrites the value, so it
            // holds the time of the last notification in this iteration.
            NotificationCenter::defaultCenter().addObserver(&stepSeconds, "LayerEngineIsProcessingLayer",
                                                            [&](const Notification&) {
                stepSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            });
            darkroom->saveImageToDestination(kSaveCopy);
            // A save is given up to 600 seconds.
            bench::pumpEventsUntil([&] { return !darkroom->isSaving(); }, 600.0);
            // The library writes on a worker; waiting for it counts the written file in the time.
            library.waitForWorker();
            NotificationCenter::defaultCenter().removeObserver(&stepSeconds);
            lastStepSeconds += stepSeconds;
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            if (!darkroom->lastSaveError().empty()) {
                state.SkipWithError(darkroom->lastSaveError().c_str());
                break;
            }
            // The headless comparison runs with timing paused, so it adds only to the counters.
            state.PauseTiming();
            const auto developStart = std::chrono::steady_clock::now();
            // A separate engine with restoreEngine and postProgress off, so the shared engine and
            // its notifications are left alone.
            LayerEngine headless;
            headless.addNegativeWithoutFitting(photo);
            Development::Options options;
            options.restoreEngine = false;
            options.postProgress = false;
            BitmapRef developed =
                Development(headless, darkroom->updateCurrentPrintWithDataFromLayerEngine(), options).developNow();
            developSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - developStart).count();
            const auto encodeStart = std::chrono::steady_clock::now();
            // The encoded bytes are discarded; only the time is kept.
            if (developed) encodeJpeg(*developed, 0.9);
            encodeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - encodeStart).count();
            state.ResumeTiming();
        }
        state.counters["develop_ms"] = benchmark::Counter(1000.0 * developSeconds / double(state.iterations()));
        // The average time from the save's start to its last processing notification.
        state.counters["developed_ms"] = benchmark::Counter(1000.0 * lastStepSeconds / double(state.iterations()));
        state.counters["encode_ms"] = benchmark::Counter(1000.0 * encodeSeconds / double(state.iterations()));
        // The writer and the prompt are cleared before the library they refer to leaves scope.
        SavedPhotosAlbum::setWriter({});
        LibraryAuthorization::setPrompt({});
        library.waitForWorker();
    }
}
BENCHMARK(BM_SaveCopy18MP)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
