/*
 * Sets up a darkroom toolbar test: one-time service setup, an event pump with a deadline, a
 * synthetic gradient photo, a pixel comparison, and ToolbarScene, which joins the process-wide
 * LayerEngine to an image view and a toolbar host inside a RecordingScreen. Mouse input is sent as
 * synthetic Qt events to the window's viewport, and drags advance the manual clock between moves.
 * Construction resets the engine, loads the photo, waits for the first render and settles
 * animations. Destruction detaches the renderer, drains events, then resets the engine.
 * headlessRender rebuilds the live layer stack in a separate engine, so tests can compare it with
 * shown().
 */
#include "ToolbarTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <chrono>
#include <cstring>
#include <thread>

#include "darkroom/DarkroomImageView.h"
#include "darkroom/DarkroomToolbarView.h"
#include "film/FilmEngine.h"
#include "foundation/Settings.h"
#include "platform/Paths.h"
#include "layers/DarkroomRenderer.h"
#include "layers/LayerEngine.h"
#include "platform/qt/QtDispatch.h"

namespace halvane::toolbartest {

namespace {

// The live and headless engines share this box, so their final images come out the same size.
constexpr LayerEngine::Size kFitBox {414, 500};

void sendMouse(Window& window, QEvent::Type type, QPointF at, Qt::MouseButtons held)
{
    QWidget* vp = window.viewport();
    // The changing button is always the left one, and held says what is still down after the
    // event: LeftButton on press and move, none on release. at is in viewport points and is mapped
    // to global for the event.
    QMouseEvent e(type, at, vp->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
}

} // namespace

void installServices()
{
    // Later calls return at once, so every scene in the program shares the same documents folder,
    // settings and loaded films.
    static bool done = false;
    if (done)
        return;
    done = true;
    // Settings of their own, with an inset so the layout's sums are exercised.
    static QTemporaryDir documents;
    // The directory is static, so the folder lives until the program exits.
    Paths::setDocumentsFolder(documents.path().toStdString());
    Settings::reloadInstanceForTesting();
    Settings::getInstance().setInsetHeight(kInset);
    QtDispatchBackend::install();
    FilmEngine::getInstance().loadAndInitAllFilms();
}

bool pumpUntil(const std::function<bool()>& done, double timeoutSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (!done()) {
        // On timeout the condition is checked once more, so one that became true during the last
        // pass still counts as met.
        if (std::chrono::steady_clock::now() > deadline)
            return done();
        // Each pass handles events for up to 10 ms, and the 1 ms sleep gives background work time
        // without a busy spin.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

BitmapRef gradient(int width, int height)
{
    // The memory starts uninitialized, so the loop writes all four bytes of every pixel.
    BitmapRef bitmap = Bitmap::createUninitialized(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = bitmap->pixel(x, y);
            // Integer arithmetic: for width 300 and x 150, red is 40 + 27000/300 = 130. Red runs
            // from 40 to just under 220, green from 30 to just under 230, blue from 200 down to
            // just above 50, and alpha is opaque.
            p[0] = uint8_t(40 + 180 * x / width);
            p[1] = uint8_t(30 + 200 * y / height);
            p[2] = uint8_t(200 - 150 * x / width);
            p[3] = 255;
        }
    return bitmap;
}

bool samePixels(const BitmapRef& a, const BitmapRef& b)
{
    // A null bitmap or a size mismatch counts as different, even when both are null.
    if (!a || !b || a->width() != b->width() || a->height() != b->height())
        return false;
    for (int y = 0; y < a->height(); ++y)
        if (std::memcmp(a->row(y), b->row(y), size_t(a->width()) * 4) != 0)
            return false;
    return true;
}

ToolbarScene::ToolbarScene()
{
    installServices();
    const QSizeF size = window.pointSize();
    screen = window.rootView()->addSubview(std::make_unique<RecordingScreen>(QRectF(QPointF(), size)));

    photo = gradient(300, 400);
    LayerEngine& engine = LayerEngine::getInstance();
    // The reset comes before the photo is added, so layers left by an earlier scene cannot leak
    // in.
    engine.resetEverything();
    engine.setDisplayFitBox(kFitBox);
    engine.addNegativeToLayerEngine(photo);
    screen->original = photo;

    imageView = screen->addSubview(std::make_unique<DarkroomImageView>(QRectF(32, 20, 350, 467)));
    // The screen owns the view. The engine gets a shared handle whose deleter does nothing, and
    // the destructor clears it with setImageView(nullptr).
    display = std::shared_ptr<ImageDisplay>(imageView, [](ImageDisplay*) {});
    engine.setImageView(display);
    engine.setRenderer(DarkroomRenderer::create());

    const int h = DarkroomToolbarView::getToolbarHeight();
    auto host = std::make_unique<DarkroomToolbarView>(QRectF(0, size.height() - h, size.width(), h));
    host->setParent(screen);
    this->host = screen->addSubview(std::move(host));
    // The chain is rebuilt once the view, renderer and host are in place. The scene then waits for
    // the first picture and lets animations finish, so each test starts from rest.
    engine.remakeTargetChain();
    waitForPicture();
    settle();
}

ToolbarScene::~ToolbarScene()
{
    LayerEngine& engine = LayerEngine::getInstance();
    // The renderer is detached first. A condition that is never true then pumps events for 0.05 s,
    // letting queued work drain before the engine is reset and loses the view.
    engine.setRenderer(nullptr);
    pumpUntil([] { return false; }, 0.05);
    engine.resetEverything();
    engine.setImageView(nullptr);
}

QPointF ToolbarScene::inWindow(const View* view) const
{
    return inWindow(view, view->bounds().center());
}

QPointF ToolbarScene::inWindow(const View* view, QPointF local) const
{
    // A null target converts into window points.
    return view->convertPointTo(local, nullptr);
}

void ToolbarScene::tap(QPointF at)
{
    sendMouse(window, QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(window, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

void ToolbarScene::press(QPointF at)
{
    sendMouse(window, QEvent::MouseButtonPress, at, Qt::LeftButton);
}

void ToolbarScene::moveTo(QPointF to)
{
    sendMouse(window, QEvent::MouseMove, to, Qt::LeftButton);
}

void ToolbarScene::release(QPointF at)
{
    sendMouse(window, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

void ToolbarScene::drag(QPointF from, QPointF to, int steps)
{
    sendMouse(window, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i) {
        // Each move comes 1/60 s of test time after the last, so the default 6 steps span 0.1 s.
        // From (0,0) to (60,0) the moves land at x = 10, 20 … 60.
        clock.advance(1.0 / 60.0);
        sendMouse(window, QEvent::MouseMove, from + (to - from) * (double(i) / steps), Qt::LeftButton);
    }
    sendMouse(window, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

bool ToolbarScene::waitForPicture()
{
    const auto& renderer = LayerEngine::getInstance().getRenderer();
    // A missing renderer counts as idle. The result is pumpUntil's, so it is false after the
    // default 20 s timeout.
    return pumpUntil([&] { return !(renderer && renderer->isBusy()) && !imageView->isBusy(); });
}

BitmapRef ToolbarScene::shown() const
{
    return imageView->shownBitmap();
}

bool ToolbarScene::key(int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    // The key goes straight to the host's handler, not through the window, and the return value
    // says what the host reported.
    return host->handleKey(&event);
}

BitmapRef ToolbarScene::headlessRender() const
{
    LayerEngine& live = LayerEngine::getInstance();
    // A local engine, separate from the singleton, given the same fit box and photo as the live
    // one.
    LayerEngine engine;
    engine.setDisplayFitBox(kFitBox);
    engine.addNegativeToLayerEngine(photo);
    // Copies of the records: a layer keeps the record it is given.
    std::vector<LayerInformationRef> records;
    for (const LayerInformationRef& record : live.getAllLayersInformation())
        records.push_back(std::make_shared<LayerInformation>(*record));
    engine.createLayersFromPrint(records);
    engine.remakeTargetChain();
    BitmapRef picture = engine.getFinalImage();
    // The engine's own layers may hand back their cache; keep a copy.
    return picture ? picture->clone() : nullptr;
}

} // namespace halvane::toolbartest
