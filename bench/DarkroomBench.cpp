// A slider step in the darkroom window, measured the way the user sees it:
// from the slider's value change (a real mouse move on the thumb) to the new
// picture painted in the window, offscreen. A 2 MP display negative (1242 x
// 1656, a 414 x 552 point fit at scale 3) under film, light leak, dust,
// exposure, contrast and vignette; the step is on the last layer (only it
// renders again) or on the film layer (all six render again).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "darkroom/DarkroomImageView.h"
#include "darkroom/DarkroomToolbarView.h"
#include "darkroom/ToolbarSlider.h"
#include "film/FilmEngine.h"
#include "foundation/Util.h"
#include "layers/DarkroomRenderer.h"
#include "layers/LayerEngine.h"
#include "platform/Dispatch.h"
#include "platform/qt/QtDispatch.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/Slider.h"
#include "platform/views/Window.h"

namespace {

using namespace halvane;
using Clock = std::chrono::steady_clock;

uint32_t mix(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    return x ^ (x >> 16);
}

// A 12 MP photograph of smooth colour with a little noise.
const BitmapRef& photograph()
{
    static const BitmapRef photo = [] {
        const int w = 3000, h = 4000;
        BitmapRef b = Bitmap::createUninitialized(w, h);
        for (int y = 0; y < h; ++y) {
            uint8_t* p = b->row(y);
            for (int x = 0; x < w; ++x, p += 4) {
                const uint32_t n = mix(uint32_t(y * w + x)) & 15u;
                p[0] = uint8_t(std::min(255u, uint32_t(x * 220 / w) + n));
                p[1] = uint8_t(std::min(255u, uint32_t(y * 200 / h) + n + 20));
                p[2] = uint8_t(std::min(255u, uint32_t(128 + 100 * std::sin(x * 0.002 + y * 0.003)) + n));
                p[3] = 255;
            }
        }
        return b;
    }();
    return photo;
}

LayerInformationRef record(int code, const char* key = nullptr, double keyValue = 0, double filterValue = -1)
{
    auto r = std::make_shared<LayerInformation>();
    r->setNumber("layertype", code);
    r->setNumber("visible", 1);
    if (key)
        r->setNumber(key, keyValue);
    if (filterValue >= 0)
        r->setNumber("filtervalue", filterValue);
    return r;
}

void sendMouse(Window& window, QEvent::Type type, QPointF at, Qt::MouseButtons held)
{
    QWidget* vp = window.viewport();
    QMouseEvent e(type, at, vp->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
}

bool pumpUntil(const std::function<bool()>& done, double seconds)
{
    // Wakes the wait now and then, so a picture that never comes ends it.
    QTimer wake;
    wake.start(100);
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        // Sleeps until something arrives: a spinning main thread would take
        // a core from the renderer on a two-core machine.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    }
    return true;
}

// state.range(0): the stack position of the layer the slider works on.
void BM_DarkroomSliderFrame(benchmark::State& state)
{
    QtDispatchBackend::install();
    ManualAnimationClock animations;
    ScreenModel screen;
    screen.scale = screen.nativeScale = 3.0;
    Util::setScreenModel(screen);
    FilmEngine::getInstance().loadAndInitAllFilms();
    int filmId = 0;
    for (const FilmRef& film : FilmEngine::getInstance().getAllFilms())
        if (film->getFilmId() > 0) {
            filmId = film->getFilmId();
            break;
        }

    LayerEngine& engine = LayerEngine::getInstance();
    engine.resetEverything();
    engine.setDisplayFitBox({414, 600});
    engine.addNegativeToLayerEngine(photograph());
    const CIRect extent = engine.getNegative()->extent();
    engine.createLayersFromPrint({record(kLayerFilm, "filmid", filmId), record(kLayerLightLeak, "lightleakid", 1, 0.8),
        record(kLayerDust, "dustid", 1, 0.6), record(kLayerExposure, nullptr, 0, 0.3),
        record(kLayerContrast, nullptr, 0, 1.1), record(kLayerVignette, nullptr, 0, 1.0)});

    auto window = std::make_unique<Window>();
    View* root = window->rootView();
    auto* image = root->addSubview(std::make_unique<DarkroomImageView>(QRectF(0, 20, 414, 552)));
    std::shared_ptr<ImageDisplay> display(image, [](ImageDisplay*) {});
    engine.setImageView(display);
    engine.setRenderer(DarkroomRenderer::create());
    const int h = DarkroomToolbarView::getToolbarHeight();
    auto* host = root->addSubview(std::make_unique<DarkroomToolbarView>(QRectF(0, 896 - h, 414, h)));
    window->show();

    auto pictureShown = [&](int before) {
        return pumpUntil([&] { return image->pictureCount() > before && !image->isBusy(); }, 30.0);
    };
    int before = image->pictureCount();
    engine.remakeTargetChain();
    if (extent.width != 1242 || extent.height != 1656) {
        state.SkipWithError("the display negative is not 1242 x 1656");
    } else if (!pictureShown(before) || !image->shownBitmap()) {
        state.SkipWithError("the stack rendered nothing");
    } else {
        DarkroomLayerRef layer = engine.getLayerAtPosition(int(state.range(0)));
        layer->enterEditMode();
        engine.setWorkingLayer(layer);
        before = image->pictureCount();
        host->showToolbarsliderForCurrentLayer();
        pictureShown(before);
        animations.advance(1.0);

        Slider* control = host->toolbarSlider()->slider();
        auto thumbAt = [&](double position) {
            return control->convertPointTo(QPointF(control->thumbCenterX(position), control->bounds().center().y()), nullptr);
        };
        sendMouse(*window, QEvent::MouseButtonPress, thumbAt(control->value()), Qt::LeftButton);
        std::vector<double> times;
        // How long the window is held by the value change itself.
        std::vector<double> eventTimes;
        // How long painting the window takes once the picture is there.
        std::vector<double> paintTimes;
        int i = 0;
        for (auto _ : state) {
            // Two places of the thumb, a little apart from each other each time.
            const double position = (i % 2 ? 0.3 : 0.7) + 0.002 * (i % 7);
            ++i;
            before = image->pictureCount();
            const auto start = Clock::now();
            sendMouse(*window, QEvent::MouseMove, thumbAt(position), Qt::LeftButton);
            eventTimes.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            if (!pictureShown(before)) {
                state.SkipWithError("no picture arrived");
                break;
            }
            const auto painting = Clock::now();
            window->viewport()->repaint();
            paintTimes.push_back(std::chrono::duration<double>(Clock::now() - painting).count());
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            state.SetIterationTime(seconds);
            times.push_back(seconds);
        }
        sendMouse(*window, QEvent::MouseButtonRelease, thumbAt(control->value()), Qt::NoButton);
        if (!times.empty()) {
            std::sort(times.begin(), times.end());
            state.counters["median_ms"] = times[times.size() / 2] * 1000.0;
            std::sort(eventTimes.begin(), eventTimes.end());
            state.counters["event_median_ms"] = eventTimes[eventTimes.size() / 2] * 1000.0;
            std::sort(paintTimes.begin(), paintTimes.end());
            state.counters["paint_median_ms"] = paintTimes[paintTimes.size() / 2] * 1000.0;
        }
    }

    engine.setRenderer(nullptr);
    pumpUntil([] { return false; }, 0.05);
    engine.resetEverything();
    engine.setImageView(nullptr);
    window.reset();
    Dispatch::setBackend(nullptr);
}
BENCHMARK(BM_DarkroomSliderFrame)
    ->ArgName("layer")
    ->Arg(5)  // the vignette, last of six
    ->Arg(0)  // the film, first of six
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(40);

} // namespace
