// The window resized: its size follows after a pause on the test clock, never
// below the smallest size, and the darkroom lays out anew exactly as a fresh
// start at that size would, keeping its stack and open setting and rendering
// its picture again.

#include <QApplication>
#include <QtTest>

#include <cmath>
#include <map>
#include <memory>

#include "darkroom/CropCreateView.h"
#include "darkroom/CropManagerView.h"
#include "darkroom/CropToolbar.h"
#include "darkroom/DarkroomImageView.h"
#include "darkroom/DarkroomToolbarView.h"
#include "darkroom/DarkroomView.h"
#include "darkroom/DarkroomViewTestSupport.h"
#include "darkroom/ToolsToolbar.h"
#include "foundation/Util.h"
#include "layers/DarkroomCropLayer.h"
#include "layers/DarkroomRenderer.h"
#include "layers/LayerEngine.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/Window.h"
#include "ResizeTestSupport.h"
#include "widgets/MyButton.h"

using namespace halvane;
using namespace halvane::screentest;

namespace {

using Opener = screentest::DarkroomOpener;

} // namespace

// Each test builds its window through makeWindow and its darkroom through
// openDarkroomWithCropTool. Time moves only when clock_ is advanced, so pauses and animations
// finish exactly when a test says.
class WindowResizeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installProgramServices(); }
    void init();
    void cleanup();

    void theSizeFollowsOnceTheDragPauses();
    void theWindowIsNeverSmallerThanTheSmallestSize();
    void aLandscapeWindowKeepsThePhotographBetweenTheBars();
    void theDarkroomLaysOutAsAFreshStartAndKeepsItsWork();
    void grabDarkroom_data();
    void grabDarkroom();

private:
    void makeWindow(QSize size);
    // A photograph with two adjustments and the crop tool open: three layers.
    void openDarkroomWithCropTool();
    void resizeTo(QSize size);
    void waitForRenders();
    CropManagerView* overlay() const;
    void tap(View* view);

    std::unique_ptr<TempHome> home_;
    std::unique_ptr<ManualAnimationClock> clock_;
    std::unique_ptr<Window> window_;
    // Owned by the root view once added; only the pointer returned by addSubview is kept.
    Opener* opener_ = nullptr;
    // Owned by opener_ in the view tree. It is cleared before the window goes so it never outlives
    // its view.
    DarkroomView* darkroom_ = nullptr;
};

void WindowResizeTest::init() {
    home_ = std::make_unique<TempHome>();
    clock_ = std::make_unique<ManualAnimationClock>();
}

// Order matters: the darkroom pointer is cleared and the window destroyed before the layer engine
// is reset. The short pump lets queued events run, and the screen model returns to the default
// size so the next test starts from it.
void WindowResizeTest::cleanup() {
    darkroom_ = nullptr;
    window_.reset();
    resetLayerEngine();
    pumpFor(0.05);
    test::useScreenSize(Window::defaultSize);
    clock_.reset();
    home_.reset();
}

// The screen model is set before the Window is built, so views laid out at construction see the
// new size. The connection keeps the model following each later relayout, so a resized window lays
// out like a fresh one.
void WindowResizeTest::makeWindow(QSize size) {
    darkroom_ = nullptr;
    window_.reset();
    LayerEngine::getInstance().resetEverything();
    test::useScreenSize(size);
    window_ = std::make_unique<Window>(size);
    connect(window_.get(), &Window::pointSizeChanging, this, [](QSize, QSize now) { test::useScreenSize(now); });
    window_->show();
    QCoreApplication::processEvents();
    // The opener covers the whole root view, so it is resized along with the window.
    opener_ = window_->rootView()->addSubview(std::make_unique<Opener>(window_->rootView()->bounds()));
}

// window_->size() follows the resize once events are pumped, but pointSize changes only after the
// clock passes relayoutDelaySeconds. The extra 0.01 s makes sure the delay is strictly over.
void WindowResizeTest::resizeTo(QSize size) {
    window_->resize(size);
    QVERIFY(pumpUntil([&] { return window_->size() == size; }, 5.0));
    clock_->advance(Window::relayoutDelaySeconds + 0.01);
    QCOMPARE(window_->pointSize(), size);
}

void WindowResizeTest::waitForRenders() {
    LayerEngine& engine = LayerEngine::getInstance();
    // Ready means the image view exists and is idle, the engine has no renderer or an idle one,
    // and the crop overlay is absent or not rendering.
    QVERIFY(pumpUntil([&] {
        CropManagerView* o = overlay();
        return darkroom_->imageView() && !darkroom_->imageView()->isBusy() &&
               (!engine.getRenderer() || !engine.getRenderer()->isBusy()) && (!o || !o->isRendering());
    }));
}

// Only direct subviews of the darkroom are searched. The result is null when no crop tool is open.
CropManagerView* WindowResizeTest::overlay() const {
    if (!darkroom_) return nullptr;
    for (View* view : darkroom_->subviews())
        if (auto* o = qobject_cast<CropManagerView*>(view)) return o;
    return nullptr;
}

// Taps the centre of the view in window coordinates, then advances one second so animations
// started by the tap finish.
void WindowResizeTest::tap(View* view) {
    tapAt(*window_, view->convertPointTo(view->bounds().center(), nullptr));
    clock_->advance(1.0);
}

// Loads a 1600x1200 gradient, then adds an exposure layer and a contrast layer at half their
// maximum. Opening the crop tool adds the third layer checked at the end.
void WindowResizeTest::openDarkroomWithCropTool() {
    darkroom_ = opener_->addSubview(std::make_unique<DarkroomView>(opener_->bounds()));
    darkroom_->setParent(opener_);
    darkroom_->setPhotoLibrary(home_->sharedLibrary());
    darkroom_->addImageToDarkroom(gradient(1600, 1200), std::nullopt);
    darkroom_->showImage();
    clock_->advance(1.0);
    QVERIFY(pumpUntil([&] { return !darkroom_->isLoadingFullSize(); }));
    LayerEngine& engine = LayerEngine::getInstance();
    for (int type : {kLayerExposure, kLayerContrast}) {
        engine.createOrReuseLayerOfType(type, "");
        engine.getCurrentWorkingLayer()->setFilterValue(engine.getCurrentWorkingLayer()->getFilterMaxValue() / 2);
        engine.useAnyChangesInCurrentEditingLayer();
    }
    engine.remakeTargetChain();
    DarkroomToolbarView* host = darkroom_->toolbar();
    tap(host->toolsButton());
    tap(host->toolsToolbar()->buttonForLayerType(kLayerCrop));
    waitForRenders();
    QVERIFY(overlay());
    QCOMPARE(engine.getNumberOfLayers(), 3);
}

// Six resizes run from 454x906 to 654x956, each followed by half the delay. relayoutCount stays 0
// after three delays in total, so each resize restarts the wait. One full delay then gives a
// single relayout at the last size.
void WindowResizeTest::theSizeFollowsOnceTheDragPauses() {
    makeWindow(Window::defaultSize);
    View* screen = opener_;
    // A drag: many sizes, each before the pause is over.
    for (int step = 1; step <= 6; ++step) {
        window_->resize(414 + 40 * step, 896 + 10 * step);
        QVERIFY(pumpUntil([&] { return window_->size() == QSize(414 + 40 * step, 896 + 10 * step); }, 5.0));
        clock_->advance(Window::relayoutDelaySeconds / 2);
        QCOMPARE(window_->pointSize(), Window::defaultSize);
        QCOMPARE(screen->size(), QSizeF(414, 896));
    }
    QCOMPARE(window_->relayoutCount(), 0);
    QVERIFY(window_->hasPendingRelayout());
    clock_->advance(Window::relayoutDelaySeconds);
    QCOMPARE(window_->relayoutCount(), 1);
    QCOMPARE(window_->pointSize(), QSize(654, 956));
    QCOMPARE(window_->rootView()->size(), QSizeF(654, 956));
    QCOMPARE(screen->size(), QSizeF(654, 956)); // a screen over the whole window follows it
    QCOMPARE(Util::getScreenWidth(), 654.0);
    // Back to where it was before the pause: nothing to lay out.
    window_->resize(700, 956);
    QVERIFY(pumpUntil([&] { return window_->size() == QSize(700, 956); }, 5.0));
    window_->resize(654, 956);
    QVERIFY(pumpUntil([&] { return window_->size() == QSize(654, 956); }, 5.0));
    clock_->advance(1.0);
    QCOMPARE(window_->relayoutCount(), 1);
}

void WindowResizeTest::theWindowIsNeverSmallerThanTheSmallestSize() {
    makeWindow(Window::defaultSize);
    QCOMPARE(window_->minimumSize(), Window::minimumPointSize);
    // 200x300 is below the minimum; the window clamps itself to minimumPointSize, and the layout
    // follows the clamped size.
    window_->resize(200, 300);
    QCoreApplication::processEvents();
    clock_->advance(1.0);
    QCOMPARE(window_->size(), Window::minimumPointSize);
    QCOMPARE(window_->pointSize(), Window::minimumPointSize);
    QCOMPARE(window_->rootView()->size(), QSizeF(Window::minimumPointSize));
}

void WindowResizeTest::aLandscapeWindowKeepsThePhotographBetweenTheBars() {
    makeWindow(QSize(414, 896));
    openDarkroomWithCropTool();
    darkroom_->toolbar()->closeOpenSetting();
    clock_->advance(1.0);
    resizeTo(QSize(1200, 700));
    waitForRenders();
    const QRectF picture = darkroom_->imageView()->frame();
    // The top bar is adjustForiPhoneX() + 10. The picture must start below it, end above the
    // visible bars, and still be taller than 300 so it has not collapsed.
    const double topBar = Util::adjustForiPhoneX() + 10;
    QVERIFY2(picture.top() >= topBar - 1e-6, qPrintable(test::rectText(picture)));
    // Above the bars that are up, and no taller than the room the bars' host leaves.
    QVERIFY2(picture.bottom() <= 700 - darkroom_->toolbar()->getCurrentToolBarTotalHeight() + 1e-6,
             qPrintable(test::rectText(picture)));
    QVERIFY(picture.height() <= 700 - topBar - darkroom_->toolbar()->height() - 10 + 1e-6);
    QVERIFY(picture.height() > 300);
    QVERIFY(picture.width() <= 1200 && picture.left() >= 0);
    // Centred horizontally: 1200 / 2 = 600.
    QCOMPARE(picture.center().x(), 600.0);
}

void WindowResizeTest::theDarkroomLaysOutAsAFreshStartAndKeepsItsWork() {
    // Fresh starts at both sizes.
    std::map<QSize, std::pair<test::Frames, QSize>, bool (*)(const QSize&, const QSize&)> fresh(
        [](const QSize& a, const QSize& b) { return std::pair(a.width(), a.height()) < std::pair(b.width(), b.height()); });
    // The map compares sizes as (width, height) pairs, since QSize has no ordering. It holds the
    // frames and the shown bitmap size of a fresh start at each size.
    for (QSize size : {QSize(414, 896), QSize(1200, 1000)}) {
        makeWindow(size);
        openDarkroomWithCropTool();
        const test::Frames frames = test::framesOf(darkroom_, "darkroom");
        const BitmapRef shown = darkroom_->imageView()->shownBitmap();
        QVERIFY(shown);
        fresh[size] = {frames, QSize(shown->width(), shown->height())};
    }

    makeWindow(QSize(414, 896));
    openDarkroomWithCropTool();
    LayerEngine& engine = LayerEngine::getInstance();
    std::string stack;
    for (const auto& record : engine.getAllLayersInformation()) stack += record->getXML();
    const CropRect crop = engine.getCropLayer()->getCropProcRect();
    // QPointer turns null if a view is deleted, so a view rebuilt during the resize fails the
    // identity checks below.
    QPointer<DarkroomImageView> picture = darkroom_->imageView();
    QPointer<CropManagerView> cropOverlay = overlay();
    QPointer<View> panel = darkroom_->toolbar()->cropToolbar();

    // Grows to 1200x1000 and then returns to the start size, so both directions must match a fresh
    // start.
    for (QSize size : {QSize(1200, 1000), QSize(414, 896)}) {
        const int pictures = picture->pictureCount();
        resizeTo(size);
        waitForRenders();
        // A higher pictureCount proves that a new render happened, not just that the old bitmap
        // stayed idle.
        QVERIFY(pumpUntil([&] { return picture->pictureCount() > pictures && !picture->isBusy(); }));
        waitForRenders();

        // Nothing was built anew.
        QVERIFY(picture && picture == darkroom_->imageView());
        QVERIFY(cropOverlay && cropOverlay == overlay());
        QVERIFY(panel && panel == darkroom_->toolbar()->cropToolbar());
        // The stack and the open setting are as they were.
        std::string now;
        for (const auto& record : engine.getAllLayersInformation()) now += record->getXML();
        QCOMPARE(now, stack);
        QCOMPARE(darkroom_->toolbar()->openSetting(), DarkroomToolbarView::Setting::Crop);
        const CropRect after = engine.getCropLayer()->getCropProcRect();
        // The crop is compared through QRectF so QCOMPARE can print both rectangles when they
        // differ.
        QCOMPARE(QRectF(after.x, after.y, after.width, after.height), QRectF(crop.x, crop.y, crop.width, crop.height));

        // Every frame as a fresh start at this size puts it.
        const test::Frames frames = test::framesOf(darkroom_, "darkroom");
        const QString difference = test::firstFrameDifference(fresh[size].first, frames);
        QVERIFY2(difference.isEmpty(), qPrintable(QString("%1x%2: %3").arg(size.width()).arg(size.height()).arg(difference)));
        // The picture was rendered again at the display's new size.
        const BitmapRef shown = picture->shownBitmap();
        QCOMPARE(QSize(shown->width(), shown->height()), fresh[size].second);
    }
}

void WindowResizeTest::grabDarkroom_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("1200x1000") << QSize(1200, 1000);
    QTest::newRow("360x640") << QSize(360, 640);
}

void WindowResizeTest::grabDarkroom() {
    QFETCH(QSize, size);
    makeWindow(QSize(414, 896));
    openDarkroomWithCropTool();
    resizeTo(size);
    waitForRenders();
    // The extra pump and second wait catch renders that start only after the first wait.
    pumpFor(0.2);
    waitForRenders();
    const QString name = QString("darkroom-crop-%1x%2.png").arg(size.width()).arg(size.height());
    QVERIFY(window_->savePng(test::resizeGrabFolder() + "/" + name, 1.0));
    // The second grab is taken with the crop setting closed, showing the darkroom without its
    // tool.
    darkroom_->toolbar()->closeOpenSetting();
    clock_->advance(1.0);
    waitForRenders();
    QVERIFY(window_->savePng(test::resizeGrabFolder() + "/" + QString("darkroom-%1x%2.png").arg(size.width()).arg(size.height()), 1.0));
}

QTEST_MAIN(WindowResizeTest)
#include "WindowResizeTest.moc"
