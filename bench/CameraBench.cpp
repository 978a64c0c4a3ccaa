// The camera's live film look: one 1280 x 720 frame through the film's cube
// and grain into the preview's reused picture.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "camera/CameraPreviewRenderer.h"
#include "camera/VirtualCamera.h"
#include "platform/views/AnimationClock.h"
#include "film/FilmEngine.h"

using namespace halvane;

namespace {

void BM_CameraFrame720p(benchmark::State& state) {
    FilmEngine::getInstance().loadAndInitAllFilms();
    const int width = 1280, height = 720;
    auto pixels = std::make_shared<std::vector<uint8_t>>(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = pixels->data() + (size_t(y) * width + x) * 4;
            p[0] = uint8_t(x * 255 / width);
            p[1] = uint8_t(y * 255 / height);
            p[2] = uint8_t((x ^ y) & 255);
            p[3] = 255;
        }
    CameraFrame frame;
    frame.data = pixels->data();
    frame.width = width;
    frame.height = height;
    frame.bytesPerRow = size_t(width) * 4;
    frame.owner = pixels;

    CameraPreviewRenderer renderer;
    renderer.setFilm(FilmEngine::getInstance().getFilmWithId(1));
    BitmapRef out = Bitmap::createUninitialized(width, height);
    // The grain is built on the first frame and reused after.
    if (!renderer.renderFrame(frame, *out)) {
        state.SkipWithError("the frame did not render");
        return;
    }
    for (auto _ : state) {
        ++frame.index;
        benchmark::DoNotOptimize(renderer.renderFrame(frame, *out));
        benchmark::ClobberMemory();
    }
    state.counters["grain_builds"] = renderer.grainBuilds();
}
BENCHMARK(BM_CameraFrame720p)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

namespace {

// One preview frame of the virtual camera (720 x 960), at 30 a second it must
// leave most of a core free.
void BM_VirtualCameraFrame(benchmark::State& state) {
    VirtualCamera camera;
    camera.addInput(CameraPosition::Back);
    camera.addOutput(CaptureDevice::Output::VideoData);
    camera.startRunning();
    int64_t frames = 0;
    camera.setFrameHandler([&](const CameraFrame&) { ++frames; });
    double now = AnimationClock::current().now();
    for (auto _ : state) {
        now += 1.0 / 30.0;
        camera.tick(now);
    }
    state.counters["frames"] = double(frames);
}
BENCHMARK(BM_VirtualCameraFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

#include "camera/CameraPreviewView.h"
#include "widgets/ScreenOperations.h"

namespace {

// The whole live path of one preview frame as the program runs it at 30 a
// second: the virtual camera's frame, the film look, and the preview drawn
// at the window's size. CPU time of all threads; at 30 frames a second the
// camera should take under 30 % of one core (10 ms a frame).
void BM_CameraLiveFrame(benchmark::State& state) {
    FilmEngine::getInstance().loadAndInitAllFilms();
    VirtualCamera camera;
    // As the camera screen sets it: the preview's pixels in a 414-point window.
    camera.setFrameSize(414, 552);
    camera.addInput(CameraPosition::Back);
    camera.addOutput(CaptureDevice::Output::VideoData);
    camera.startRunning();
    CameraPreviewRenderer renderer;
    renderer.setFilm(FilmEngine::getInstance().getFilmWithId(1));
    CameraPreviewView preview(QRectF(0, 0, 414, 414 * 1.33333));
    BitmapRef out;
    bool ok = true;
    camera.setFrameHandler([&](const CameraFrame& frame) {
        if (!out || out->width() != frame.width || out->height() != frame.height)
            out = Bitmap::createUninitialized(frame.width, frame.height);
        ok = renderer.renderFrame(frame, *out) && ok;
        preview.showFrame(out);
    });
    double now = AnimationClock::current().now();
    for (auto _ : state) {
        now += 1.0 / 30.0;
        camera.tick(now);
        benchmark::DoNotOptimize(ScreenOperations::getScreenshotOfView(&preview, 1.0));
    }
    if (!ok) state.SkipWithError("a frame did not render");
    state.counters["grain_builds"] = renderer.grainBuilds();
}
BENCHMARK(BM_CameraLiveFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>

#include "BenchSupport.h"
#include "camera/CameraView.h"
#include "camera/CameraViewController.h"
#include "darkroom/DarkroomImageView.h"
#include "foundation/Settings.h"
#include "layers/DarkroomRenderer.h"
#include "layers/LayerEngine.h"
#include "platform/qt/QtDispatch.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/Window.h"

namespace {


// From the shutter to the darkroom showing the picture through the camera's
// film: the virtual camera's 2048 x 1536 still, its JPEG decoded and turned
// upright, the darkroom opened over the camera, the film layer's first render.
void BM_StillToDarkroom(benchmark::State& state) {
    auto previous = Dispatch::backend();
    QtDispatchBackend::install();
    FilmEngine::getInstance().loadAndInitAllFilms();
    Settings::getInstance().saveCameraImageDirectly(false);
    ManualAnimationClock clock;
    Window window(Window::defaultSize);
    CameraViewController::Options options;
    options.forceVirtualCamera = true;
    CameraViewController controller(options);
    window.rootView()->addSubview(controller.loadView());
    controller.viewDidAppear();
    clock.advance(CameraViewController::previewSetupDelay + 0.1);
    controller.filmSelectedToUseInCamera(FilmEngine::getInstance().getFilmWithId(1));
    CameraView* camera = controller.camera();
    LayerEngine& engine = LayerEngine::getInstance();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        camera->snapStillImage();
        // The still arrives on the camera's clock.
        const bool shown = bench::pumpEventsUntil([&] {
            clock.advance(1.0 / 60);
            DarkroomView* darkroom = camera->darkroomView();
            return darkroom && darkroom->getOriginalImage() && darkroom->imageView() &&
                   darkroom->imageView()->pictureCount() > 0 && !darkroom->imageView()->isBusy() &&
                   engine.getNumberOfLayers() == 1;
        }, 60.0, 0.005);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!shown) {
            state.SkipWithError("the darkroom showed no picture");
            break;
        }
        camera->exitDarkroomAndShowCamera();
        clock.advance(0.5);
        bench::pumpEventsUntil([&] { return !camera->isDarkroomVisible(); }, 5);
        bench::pumpEventsUntil([&] { return !engine.getRenderer() || !engine.getRenderer()->isBusy(); }, 10);
    }
    engine.resetEverything();
    Dispatch::setBackend(previous);
}
BENCHMARK(BM_StillToDarkroom)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace
