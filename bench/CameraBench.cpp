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
