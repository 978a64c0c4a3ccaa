// A resize step of the darkroom: the window's new size laid out through the
// screen, its toolbar panels and an open crop tool. The display picture's
// re-fit and render run on the worker and are left out of the timing.
#include <benchmark/benchmark.h>

#include <memory>

#include "BenchSupport.h"
#include "darkroom/DarkroomImageView.h"
#include "darkroom/DarkroomToolbarView.h"
#include "darkroom/DarkroomView.h"
#include "film/FilmEngine.h"
#include "foundation/Util.h"
#include "layers/DarkroomLayer.h"
#include "layers/DarkroomRenderer.h"
#include "layers/LayerEngine.h"
#include "platform/Dispatch.h"
#include "platform/qt/QtDispatch.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/Window.h"

using namespace halvane;

namespace {

void useScreenSize(QSize size) {
    ScreenModel model = Util::getScreenModel();
    model.width = size.width();
    model.height = size.height();
    Util::setScreenModel(model);
}

bool workerIdle() {
    const auto& renderer = LayerEngine::getInstance().getRenderer();
    return !renderer || !renderer->isBusy();
}

void BM_RelayoutDarkroom(benchmark::State& state) {
    const std::shared_ptr<DispatchBackend> previous = Dispatch::backend();
    QtDispatchBackend::install();
    static bool films = false;
    if (!films) {
        FilmEngine::getInstance().loadAndInitAllFilms();
        films = true;
    }
    bench::TemporaryHome home;
    ManualAnimationClock clock;
    useScreenSize(Window::defaultSize);
    {
        Window window(Window::defaultSize);
        QObject::connect(&window, &Window::pointSizeChanging, [](QSize, QSize now) { useScreenSize(now); });
        auto* darkroom = window.rootView()->addSubview(std::make_unique<DarkroomView>(window.rootView()->bounds()));
        darkroom->addImageToDarkroom(bench::cameraLikePhoto(2400, 1600), std::nullopt);
        darkroom->showImage();
        clock.advance(1.0);
        LayerEngine& engine = LayerEngine::getInstance();
        for (int type : {kLayerExposure, kLayerContrast}) engine.createOrReuseLayerOfType(type, "");
        engine.createOrReuseLayerOfType(kLayerCrop, "");
        darkroom->toolbar()->showCropView();
        clock.advance(1.0);
        engine.remakeTargetChain();
        bench::pumpEventsUntil(workerIdle, 30.0);

        const QSize sizes[2] = {QSize(1200, 1000), QSize(414, 896)};
        int step = 0;
        DarkroomImageView* picture = darkroom->imageView();
        for (auto _ : state) {
            const int shown = picture->pictureCount();
            window.layOutForSize(sizes[step++ % 2]);
            state.PauseTiming();
            // The re-fit and render of the picture on the worker, untimed.
            bench::pumpEventsUntil([&] { return picture->pictureCount() > shown && workerIdle(); }, 30.0);
            state.ResumeTiming();
        }
        state.SetLabel("414x896 <-> 1200x1000, crop tool open, 3 layers");
    }
    LayerEngine::getInstance().resetEverything();
    bench::pumpEventsUntil(workerIdle, 10.0);
    LayerEngine::getInstance().setRenderer(nullptr);
    useScreenSize(Window::defaultSize);
    Dispatch::setBackend(previous);
}

} // namespace

BENCHMARK(BM_RelayoutDarkroom)->Unit(benchmark::kMillisecond)->Iterations(40)->Repetitions(5)->ReportAggregatesOnly(true);
