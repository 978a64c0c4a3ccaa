// The photograph at actual pixels: the magnified part is the saved picture's
// own pixels, developed a band at a time and kept while panning; the wheel,
// keys, drags and double clicks; hold-to-compare while magnified.
#include <QObject>
#include <QWheelEvent>
#include <QtTest>

#include <cstring>
#include <memory>

#include "darkroom/ActualPixelsView.h"
#include "darkroom/DarkroomImageView.h"
#include "darkroom/DarkroomView.h"
#include "darkroom/DarkroomViewTestSupport.h"
#include "foundation/Util.h"
#include "layers/DarkroomLayer.h"
#include "layers/DarkroomRenderer.h"
#include "layers/LayerEngine.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/Window.h"
#include "print/Development.h"

using namespace halvane;
using namespace halvane::screentest;

namespace {

using Opener = DarkroomOpener;

QPointF centreInWindow(View* view) { return view->convertPointTo(view->bounds().center(), nullptr); }

void wheelAt(Window& window, QPointF at, int notches) {
    QWheelEvent event(at, window.mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window.viewport(), &event);
}

} // namespace

class ActualPixelsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installProgramServices(); }
    void init();
    void cleanup();

    void actualPixelsShowTheSavedPicturesPixels();
    void panningKeepsTheBandsItHas();
    void theWheelKeysAndDoubleClicksZoomAndFit();
    void holdingAMagnifiedPhotographCompares();

private:
    void open(int width, int height);
    void settle();
    // Every band in view, and those asked for beyond the edges, developed.
    bool bandsArrive() {
        return pumpUntil([&] { return view()->hasEveryVisibleBand() && view()->isIdle(); });
    }
    ActualPixelsView* view() const { return darkroom_->actualPixelsView(); }
    // The picture the darkroom saves for the stack now.
    BitmapRef saved();

    std::unique_ptr<TempHome> home_;
    std::unique_ptr<ManualAnimationClock> clock_;
    std::unique_ptr<Window> window_;
    Opener* opener_ = nullptr;
    DarkroomView* darkroom_ = nullptr;
};

void ActualPixelsTest::init() {
    home_ = std::make_unique<TempHome>();
    clock_ = std::make_unique<ManualAnimationClock>();
    window_ = std::make_unique<Window>();
    opener_ = window_->rootView()->addSubview(std::make_unique<Opener>(window_->rootView()->bounds()));
}

void ActualPixelsTest::cleanup() {
    darkroom_ = nullptr;
    window_.reset();
    resetLayerEngine();
    clock_.reset();
    home_.reset();
}

void ActualPixelsTest::open(int width, int height) {
    darkroom_ = opener_->addSubview(std::make_unique<DarkroomView>(opener_->bounds()));
    darkroom_->setParent(opener_);
    darkroom_->setPhotoLibrary(home_->sharedLibrary());
    darkroom_->addImageToDarkroom(gradient(width, height), std::nullopt);
    darkroom_->showImage();
    clock_->advance(1.0);
    pumpUntil([&] { return !darkroom_->isLoadingFullSize(); });
    // A film with its grain, a light leak and the date: the grain and the
    // textures are sized for the whole picture, the date drawn at its size.
    LayerEngine& engine = LayerEngine::getInstance();
    engine.createOrReuseLayerOfType(kLayerFilm, "1");
    engine.useAnyChangesInCurrentEditingLayer();
    auto leak = engine.createOrReuseLayerOfType(kLayerLightLeak, "3");
    leak->setFilterValue(0.7);
    engine.useAnyChangesInCurrentEditingLayer();
    engine.createOrReuseLayerOfType(kLayerDate, "");
    engine.remakeTargetChain();
    settle();
}

void ActualPixelsTest::settle() { QVERIFY(settleDarkroom(*darkroom_)); }

BitmapRef ActualPixelsTest::saved() {
    const std::optional<ActualPixelsView::Request> request = darkroom_->actualPixelsRequest();
    if (!request) return nullptr;
    LayerEngine engine;
    engine.addNegativeWithoutFitting(request->source.negative);
    Development::Options options;
    options.restoreEngine = false;
    options.postProgress = false;
    options.dateText = request->source.dateText;
    options.dateView = request->source.dateView;
    return Development(engine, request->source.print, options).developNow();
}

void ActualPixelsTest::actualPixelsShowTheSavedPicturesPixels() {
    open(2400, 1800);
    QVERIFY(!view()->isMagnified());
    QTest::keyClick(window_.get(), Qt::Key_1, Qt::ControlModifier);
    QVERIFY(view()->isMagnified());
    QCOMPARE(view()->magnification(), view()->actualPixelsMagnification());
    QVERIFY(bandsArrive());
    QCOMPARE(view()->pictureSize(), QSize(2400, 1800));
    // One picture pixel to a device pixel, the middle of the photograph in view.
    QCOMPARE(view()->width() / 2400.0 * view()->magnification() * Util::getScreenScale(), 1.0);
    const QPointF middle = view()->origin() + view()->bounds().center() / (1.0 / Util::getScreenScale());
    QVERIFY(std::abs(middle.x() - 1200) <= 1 && std::abs(middle.y() - 900) <= 1);

    const BitmapRef expected = saved();
    QVERIFY(expected);
    QCOMPARE(expected->width(), 2400);
    const int rows = view()->region()->bandRows();
    for (int index : view()->visibleBands()) {
        const BitmapRef band = view()->band(index);
        QVERIFY(band);
        for (int j = 0; j < band->height(); ++j)
            QVERIFY2(std::memcmp(band->row(j), expected->row(index * rows + j), band->rowBytes()) == 0,
                     qPrintable(QString("band %1 row %2").arg(index).arg(j)));
    }
    QVERIFY(window_->savePng(qEnvironmentVariable("HALVANE_GRAB_DIR", QDir::tempPath()) + "/darkroom_actual_pixels.png",
                             Util::getScreenScale()));

    // Another edit: the bands are those of the new stack.
    const int before = view()->bandsDeveloped();
    LayerEngine& engine = LayerEngine::getInstance();
    auto exposure = engine.createOrReuseLayerOfType(kLayerExposure, "");
    exposure->setFilterValue(0.8);
    engine.useAnyChangesInCurrentEditingLayer();
    engine.remakeTargetChain();
    settle();
    QVERIFY(pumpUntil([&] { return view()->hasEveryVisibleBand() && view()->bandsDeveloped() > before; }));
    const BitmapRef again = saved();
    const int first = view()->visibleBands().front();
    QVERIFY(std::memcmp(view()->band(first)->row(0), again->row(first * rows), again->rowBytes()) == 0);
    QVERIFY(std::memcmp(view()->band(first)->row(0), expected->row(first * rows), again->rowBytes()) != 0);
}

void ActualPixelsTest::panningKeepsTheBandsItHas() {
    open(2400, 1800);
    QTest::keyClick(window_.get(), Qt::Key_1, Qt::ControlModifier);
    QVERIFY(bandsArrive());
    const QPointF origin = view()->origin();
    const std::vector<int> shown = view()->visibleBands();
    const int developed = view()->bandsDeveloped();

    // A drag to the left and up: the picture follows the mouse.
    const QPointF from = centreInWindow(view());
    pressAt(*window_, from);
    moveAt(*window_, from + QPointF(-20, -10));
    moveAt(*window_, from + QPointF(-60, -40));
    releaseAt(*window_, from + QPointF(-60, -40));
    const double s = 1.0 / Util::getScreenScale();
    QCOMPARE(view()->origin(), origin + QPointF(60, 40) / s);
    QVERIFY(bandsArrive());
    // Only the rows that came into view were developed: the others were kept.
    const std::vector<int> now = view()->visibleBands();
    int fresh = 0;
    for (int index : now)
        if (std::find(shown.begin(), shown.end(), index) == shown.end()) ++fresh;
    QVERIFY(fresh < int(now.size()));
    QVERIFY(view()->bandsDeveloped() - developed <= fresh + 2); // and a band beyond each edge
    QVERIFY(!darkroom_->isComparing());
}

void ActualPixelsTest::theWheelKeysAndDoubleClicksZoomAndFit() {
    open(2400, 1800);
    const QPointF at = centreInWindow(view()) + QPointF(40, 30);
    // Up zooms in about the mouse; the point under it stays.
    wheelAt(*window_, at, 1);
    QCOMPARE(view()->magnification(), ActualPixelsView::wheelStep);
    for (int n = 0; n < 40; ++n) wheelAt(*window_, at, 1);
    QCOMPARE(view()->magnification(), ActualPixelsView::maximumZoom * view()->actualPixelsMagnification());
    wheelAt(*window_, at, -100);
    QVERIFY(!view()->isMagnified());
    QCOMPARE(view()->origin(), QPointF());

    QTest::keyClick(window_.get(), Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(view()->magnification(), ActualPixelsView::wheelStep);
    QTest::keyClick(window_.get(), Qt::Key_Minus, Qt::ControlModifier);
    QVERIFY(!view()->isMagnified());
    QTest::keyClick(window_.get(), Qt::Key_1, Qt::ControlModifier);
    QVERIFY(view()->isMagnified());
    QTest::keyClick(window_.get(), Qt::Key_0, Qt::ControlModifier);
    QVERIFY(!view()->isMagnified());
    // The crop tool works on the fitted picture: no zoom while it is open.
    LayerEngine::getInstance().createOrReuseLayerOfType(kLayerCrop, "");
    darkroom_->showCropView();
    QTest::keyClick(window_.get(), Qt::Key_1, Qt::ControlModifier);
    QVERIFY(!view()->isMagnified());
    darkroom_->hideCropView();
    LayerEngine::getInstance().cancelAnyChangesInCurrentEditingLayer();

    // A double click on the fitted photograph shows actual pixels, another fits.
    tapAt(*window_, at);
    clock_->advance(0.1);
    tapAt(*window_, at);
    QCOMPARE(view()->magnification(), view()->actualPixelsMagnification());
    clock_->advance(1.0);
    tapAt(*window_, at);
    clock_->advance(0.1);
    tapAt(*window_, at);
    QVERIFY(!view()->isMagnified());
    settle();
    QVERIFY(!darkroom_->isComparing());
}

void ActualPixelsTest::holdingAMagnifiedPhotographCompares() {
    open(2400, 1800);
    QTest::keyClick(window_.get(), Qt::Key_1, Qt::ControlModifier);
    QVERIFY(bandsArrive());
    const QPointF at = centreInWindow(view());
    pressAt(*window_, at);
    QVERIFY(!darkroom_->isComparing()); // could still be a drag
    clock_->advance(ActualPixelsView::holdToCompareSeconds + 0.05);
    QVERIFY(darkroom_->isComparing());
    QVERIFY(window_->savePng(qEnvironmentVariable("HALVANE_GRAB_DIR", QDir::tempPath()) + "/darkroom_actual_pixels_compare.png",
                             Util::getScreenScale()));
    releaseAt(*window_, at);
    QVERIFY(!darkroom_->isComparing());
    QVERIFY(view()->isMagnified());
    // The Space key too.
    QTest::keyPress(window_.get(), Qt::Key_Space);
    QVERIFY(darkroom_->isComparing());
    QTest::keyRelease(window_.get(), Qt::Key_Space);
    QVERIFY(!darkroom_->isComparing());
}

QTEST_MAIN(ActualPixelsTest)
#include "ActualPixelsTest.moc"
