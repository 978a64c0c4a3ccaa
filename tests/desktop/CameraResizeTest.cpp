// The camera over a window resize: its screen lays out as a fresh start at
// the new size would (with the film picker up, the grid on and the focus
// square shown), the session runs on with the same device, and the preview
// gets frames of its new size.

#include <QtTest>

#include <cmath>
#include <memory>

#include "ResizeTestSupport.h"
#include "camera/CameraGrid.h"
#include "camera/CameraPreviewView.h"
#include "camera/CameraTestSupport.h"
#include "darkroom/DarkroomViewTestSupport.h"
#include "darkroom/FilmGroupToolbar.h"
#include "platform/views/Window.h"
#include "widgets/MyButton.h"

using namespace halvane;
using namespace halvane::cameratest;

class CameraResizeTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void theCameraLaysOutAsAFreshStartAndRunsOn();
    void aLandscapeWindowShowsTheWholePreviewAboveTheBar();
    void grabCamera_data();
    void grabCamera();

private:
    // The camera in a window of that size, the film picker up, the grid on,
    // the focus square shown.
    void makeCamera(QSize size);
    void resizeTo(QSize size);

    std::unique_ptr<CameraRig> rig_;
};

void CameraResizeTest::cleanup() {
    rig_.reset();
    test::useScreenSize(Window::defaultSize);
}

void CameraResizeTest::makeCamera(QSize size) {
    rig_.reset();
    test::useScreenSize(size);
    rig_ = std::make_unique<CameraRig>(CameraRig::Kind::Phone, std::string(), size);
    connect(&rig_->window, &Window::pointSizeChanging, this, [](QSize, QSize now) { test::useScreenSize(now); });
    rig_->window.show();
    QVERIFY(rig_->waitForFrames(2));
    CameraView* camera = rig_->view();
    camera->filmButtonPressed();
    camera->gridButton()->setSelected(true);
    camera->gridButtonPressed(camera->gridButton());
    rig_->controller->focusAndSetExposureAtPointOfInterest({0.3, 0.6});
    rig_->run(0.5);
    QVERIFY(camera->filmToolbar());
    QVERIFY(camera->focusRectangle());
}

void CameraResizeTest::resizeTo(QSize size) {
    rig_->window.resize(size);
    QVERIFY(screentest::pumpUntil([&] { return rig_->window.size() == size; }, 5.0));
    rig_->clock.advance(Window::relayoutDelaySeconds + 0.01);
    QCOMPARE(rig_->window.pointSize(), size);
}

void CameraResizeTest::theCameraLaysOutAsAFreshStartAndRunsOn() {
    const QSize small(414, 896), large(800, 1000);
    std::map<int, test::Frames> fresh;
    for (QSize size : {small, large}) {
        makeCamera(size);
        fresh[size.width()] = test::framesOf(rig_->screen, "camera");
    }

    makeCamera(small);
    CaptureDevice* device = rig_->controller->device();
    QPointer<CameraPreviewView> preview = rig_->controller->getPlayerView();
    QPointer<FilmGroupToolbar> picker = rig_->view()->filmToolbar();
    QPointer<View> square = rig_->view()->focusRectangle();
    for (QSize size : {large, small}) {
        resizeTo(size);
        const QString at = QString("%1x%2").arg(size.width()).arg(size.height());
        // The session and everything shown are the same objects.
        QVERIFY(rig_->controller->hasSession());
        QVERIFY(rig_->controller->device() == device && device->isRunning());
        QVERIFY(preview && preview == rig_->controller->getPlayerView());
        QVERIFY(picker && picker == rig_->view()->filmToolbar());
        QVERIFY(square && square == rig_->view()->focusRectangle());
        QVERIFY(rig_->view()->gridButton()->getSelected());
        QVERIFY(!rig_->dismissed);

        const QString difference = test::firstFrameDifference(fresh[size.width()], test::framesOf(rig_->screen, "camera"));
        QVERIFY2(difference.isEmpty(), qPrintable(at + ": " + difference));

        // Frames of the new size fill the preview.
        QVERIFY(rig_->waitForFrames(3));
        const BitmapRef frame = preview->currentFrame();
        QVERIFY(frame);
        const double scale = rig_->window.devicePixelRatioF();
        QCOMPARE(QSize(frame->width(), frame->height()),
                 QSize(int(std::lround(preview->width() * scale)), int(std::lround(preview->height() * scale))));
        const QRectF drawn = preview->frameRect();
        QVERIFY2(std::abs(drawn.width() - preview->width()) < 1 && std::abs(drawn.height() - preview->height()) < 1,
                 qPrintable(at + ": drawn " + test::rectText(drawn)));
    }
}

void CameraResizeTest::aLandscapeWindowShowsTheWholePreviewAboveTheBar() {
    makeCamera(QSize(414, 896));
    CameraView* camera = rig_->view();
    CameraPreviewView* preview = rig_->controller->getPlayerView();
    QCOMPARE(preview->frame(), QRectF(0, 0, 414, 414 * CameraViewController::previewAspect));
    resizeTo(QSize(1200, 1000));
    // The portrait shape, whole, centred above the shutter's bar; the grid over it.
    const QRectF frame = preview->frame();
    QCOMPARE(frame.bottom(), camera->whiteView()->frame().top());
    QCOMPARE(frame.top(), 0.0);
    QCOMPARE(frame.center().x(), 600.0);
    QCOMPARE(frame.height() / frame.width(), CameraViewController::previewAspect);
    QCOMPARE(rig_->controller->gridView()->frame(), frame);

    // A tap on the preview focuses where it lands on the picture; beside it, nothing.
    struct Tap {
        QPointF at;
        bool focuses;
        DevicePoint point;
    };
    const Tap taps[] = {
        {frame.center(), true, {0.5 * frame.height() / (frame.width() * 1.3333), 0.5}},
        {QPointF(frame.left() + frame.width() / 4, frame.top() + frame.width() * 1.3333 / 4), true, {0.25, 0.75}},
        {QPointF(frame.left() / 2, 300), false, {}},
    };
    for (const Tap& tap : taps) {
        const DevicePoint before = rig_->camera->focusPointOfInterest();
        screentest::tapAt(rig_->window, tap.at);
        rig_->run(0.1);
        const DevicePoint now = rig_->camera->focusPointOfInterest();
        if (tap.focuses) {
            QVERIFY(std::abs(now.x - tap.point.x) < 1e-3 && std::abs(now.y - tap.point.y) < 1e-3);
            // The square stands where the finger was.
            const QPointF square = camera->focusRectangle()->convertPointTo(camera->focusRectangle()->bounds().center(), nullptr);
            QVERIFY(std::abs(square.x() - tap.at.x()) < 1 && std::abs(square.y() - tap.at.y()) < 1);
        } else {
            QCOMPARE(now, before);
        }
    }
}

void CameraResizeTest::grabCamera_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("1200x1000") << QSize(1200, 1000);
    QTest::newRow("360x640") << QSize(360, 640);
}

void CameraResizeTest::grabCamera() {
    QFETCH(QSize, size);
    makeCamera(QSize(414, 896));
    resizeTo(size);
    QVERIFY(rig_->waitForFrames(3));
    QVERIFY(rig_->window.savePng(
        test::resizeGrabFolder() + QString("/camera-%1x%2.png").arg(size.width()).arg(size.height()), 1.0));
}

QTEST_MAIN(CameraResizeTest)
#include "CameraResizeTest.moc"
