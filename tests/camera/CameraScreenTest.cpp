// The camera screen on the virtual camera: tap to focus with the focus square,
// drag for exposure compensation, zoom, switching cameras, the grid, the film
// picker and the camera's film controls reaching the live look, the keyboard,
// leaving, and grabs of the screen.

#include <QDir>
#include <QKeyEvent>
#include <QtTest>

#include "foundation/Settings.h"

#include <cmath>

#include "camera/CameraGrid.h"
#include "camera/CameraTestSupport.h"
#include "camera/FocusAndExposureView.h"
#include "darkroom/DarkroomViewTestSupport.h"
#include "darkroom/FilmPickerTestSupport.h"
#include "platform/NotificationCenter.h"
#include "platform/views/Label.h"
#include "platform/views/Slider.h"

using namespace halvane;
using namespace halvane::cameratest;

namespace {

// W is the width used for the screen and preview; W times kPreviewFactor, about 551.99, is the
// preview height the expected points are worked out against.
constexpr double W = 414;
constexpr double kPreviewFactor = 1.3333;

// Same folder choice as the renderer test: HALVANE_GRAB_DIR, or else a temp folder, created if
// missing.
QString grabPath(const QString& name) {
    const QString dir = qEnvironmentVariableIsSet("HALVANE_GRAB_DIR") ? qEnvironmentVariable("HALVANE_GRAB_DIR")
                                                                      : QDir::temp().filePath("halvane-camera-grabs");
    QDir().mkpath(dir);
    return QDir(dir).filePath(name);
}

// Press then release, so handlers that act on either see a whole keystroke.
void pressKey(Window& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(&window, &release);
}

// Each dy is measured from the start point, not added up; the release lands where the last move
// went, or at the start if the list is empty.
void drag(Window& window, QPointF from, std::initializer_list<double> dys) {
    test::sendMouse(window, QEvent::MouseButtonPress, from);
    QPointF at = from;
    for (double dy : dys) {
        at = QPointF(from.x(), from.y() + dy);
        test::sendMouse(window, QEvent::MouseMove, at);
    }
    test::sendMouse(window, QEvent::MouseButtonRelease, at);
}

// Brings the ISO step into the strip's sight, as the hand would, and taps it.
void tapIsoStep(CameraRig& rig, FilmControls* controls, int index) {
    controls->scrollISOAndMakeItAsActive(FilmControls::isoSteps[size_t(index)]);
    rig.run(0.5);
    test::tapView(rig.window, controls->isoButton(index));
}

} // namespace

class CameraScreenTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        test::setUpFilmTestProcess();
        Util::setScreenModel(ScreenModel());
    }
    void init() {
        // Catalogue state such as favourites and ISO overrides is reset for each test.
        test::resetCatalogue();
        // Each case's camera starts without the film an earlier one chose.
        Settings::getInstance().setCameraFilmId(std::nullopt);
    }

    void startsWithSessionPreviewAndNoFilm();
    void tapFocusesAndTheSquareAppearsThereThenFades_data();
    void tapFocusesAndTheSquareAppearsThereThenFades();
    void verticalDragChangesExposureInSteps();
    void zoomStaysWithinTheDevicesRange();
    void switchingCamerasKeepsOneInputAndHidesControls();
    void theFlashComesBackWithTheBackCamera();
    void gridButtonFadesTheGrid();
    void pickedFilmReachesThePreviewAndGrainIsRebuiltOnlyWhenNeeded();
    void noFilmButtonGivesLut0();
    void filmControlsCancelPutsIsoBackAndRebuildsGrain();
    void keyboardDrivesTheCamera();
    void leavingPausesPostsAndDismisses();
    void grabsTheScreen();
};

// A fresh camera has one back input, outputs in the order video data then still image, flash off,
// the preview at the top at its aspect, "lut_0", no grain and "1 x" zoom.
void CameraScreenTest::startsWithSessionPreviewAndNoFilm() {
    CameraRig rig;
    CaptureDevice* device = rig.controller->device();
    QVERIFY(rig.controller->hasSession());
    QCOMPARE(device->inputCount(), 1);
    QCOMPARE(device->position(), CameraPosition::Back);
    QCOMPARE(device->outputs(), (std::vector<CaptureDevice::Output>{CaptureDevice::Output::VideoData,
                                                                    CaptureDevice::Output::StillImage}));
    QVERIFY(device->isRunning());
    QCOMPARE(device->flashMode(), FlashMode::Off);
    CameraPreviewView* preview = rig.controller->getPlayerView();
    QVERIFY(preview);
    QCOMPARE(preview->frame(), QRectF(0, 0, W, W * CameraViewController::previewAspect));
    QVERIFY(rig.waitForFrames(3));
    QCOMPARE(preview->alpha(), 1.0);
    QCOMPARE(rig.controller->renderer().lutName(), std::string("lut_0"));
    QCOMPARE(rig.controller->renderer().grainBuilds(), 0);
    QCOMPARE(rig.view()->zoomButton()->getText(), QStringLiteral("1 x"));
}

// Device axes are turned against the screen: device x runs down the preview (tap y over preview
// height) and device y runs right to left (1 minus tap x over W); (207, 276) gives about (0.5,
// 0.5).
void CameraScreenTest::tapFocusesAndTheSquareAppearsThereThenFades_data() {
    QTest::addColumn<QPointF>("tap");
    QTest::addColumn<double>("deviceX");
    QTest::addColumn<double>("deviceY");
    QTest::newRow("middle of the picture") << QPointF(207, 276) << 276 / (W * kPreviewFactor) << 0.5;
    QTest::newRow("left, high up") << QPointF(41.4, 165.6) << 165.6 / (W * kPreviewFactor) << 0.9;
    // At y 880 the tap is below the preview, so device x stops at 1.0, while device y is 1 -
    // 300/414, about 0.275.
    QTest::newRow("bottom bar: the lowest row") << QPointF(300, 880) << 1.0 << 1 - 300 / W;
}

void CameraScreenTest::tapFocusesAndTheSquareAppearsThereThenFades() {
    QFETCH(QPointF, tap);
    QFETCH(double, deviceX);
    QFETCH(double, deviceY);
    CameraRig rig;
    CaptureDevice* device = rig.controller->device();
    // A bias from an earlier drag goes back to 0 with the tap.
    rig.controller->changeEVValue(1.5);
    test::tapAt(rig.window, tap);
    QCOMPARE(device->focusPointOfInterest().x, deviceX);
    QCOMPARE(device->focusPointOfInterest().y, deviceY);
    QCOMPARE(device->exposurePointOfInterest(), device->focusPointOfInterest());
    QCOMPARE(device->exposureTargetBias(), 0.0f);
    QCOMPARE(rig.view()->getCurrentEV(), 0.0);

    FocusAndExposureView* square = rig.view()->focusRectangle();
    QVERIFY(square);
    QCOMPARE(square->superview(), static_cast<View*>(rig.controller->getPlayerView()));
    // The square's centre maps back from the device point; for the bottom-bar row this gives y = W
    // × kPreviewFactor, the preview's lowest row.
    QCOMPARE(square->center().x(), (1 - deviceY) * W);
    QCOMPARE(square->center().y(), deviceX * W * kPreviewFactor);
    QCOMPARE(square->alpha(), 1.0);
    QCOMPARE(square->bounds().size(), QSizeF(90, 90));

    // Fully visible for at least 2.5 s, and gone by 3.5 s.
    rig.run(2.5);
    QCOMPARE(square->alpha(), 1.0);
    rig.run(1.0);
    QCOMPARE(square->alpha(), 0.0);
}

void CameraScreenTest::verticalDragChangesExposureInSteps() {
    CameraRig rig;
    CaptureDevice* device = rig.controller->device();
    const QPointF start(200, 300);
    // Down raises the bias, 1 EV per 20 points; a drag is no tap.
    test::sendMouse(rig.window, QEvent::MouseButtonPress, start);
    // A first 1-point move makes it a drag; 41 points down then give a bias of 2.0, and 19 points
    // up give -1.0.
    test::sendMouse(rig.window, QEvent::MouseMove, start + QPointF(0, 1));
    test::sendMouse(rig.window, QEvent::MouseMove, start + QPointF(0, 41));
    QCOMPARE(device->exposureTargetBias(), 2.0f);
    test::sendMouse(rig.window, QEvent::MouseMove, start + QPointF(0, -19));
    QCOMPARE(device->exposureTargetBias(), -1.0f);
    // 401 points would go far past the range, so the bias stops at the device's maximum.
    test::sendMouse(rig.window, QEvent::MouseMove, start + QPointF(0, 401));
    QCOMPARE(device->exposureTargetBias(), device->maxExposureTargetBias());
    // Ending 21 points down leaves the bias at 1.0.
    test::sendMouse(rig.window, QEvent::MouseMove, start + QPointF(0, 21));
    test::sendMouse(rig.window, QEvent::MouseButtonRelease, start + QPointF(0, 21));
    QVERIFY(!rig.view()->focusRectangle());  // no tap happened
    // The focus point stays at its default, since no tap happened.
    QCOMPARE(device->focusPointOfInterest(), DevicePoint{});

    // The next drag goes on from where the last one left the picture.
    drag(rig.window, QPointF(100, 400), {1, -19});
    QCOMPARE(device->exposureTargetBias(), 0.0f);
}

// The button toggles between 1 and 2; setZoomLevel pins values past the device's range to its
// minimum or maximum.
void CameraScreenTest::zoomStaysWithinTheDevicesRange() {
    CameraRig rig;
    CaptureDevice* device = rig.controller->device();
    MyButton* zoom = rig.view()->zoomButton();
    test::tapView(rig.window, zoom);
    QCOMPARE(device->videoZoomFactor(), 2.0);
    QCOMPARE(zoom->getText(), QStringLiteral("2 x"));
    test::tapView(rig.window, zoom);
    QCOMPARE(device->videoZoomFactor(), 1.0);
    QCOMPARE(zoom->getText(), QStringLiteral("1 x"));
    rig.controller->setZoomLevel(50);
    QCOMPARE(device->videoZoomFactor(), device->maxVideoZoomFactor());
    rig.controller->setZoomLevel(0.2);
    QCOMPARE(device->videoZoomFactor(), device->minVideoZoomFactor());

    // A refused lock leaves the zoom as it was.
    rig.camera->setRefusesLock(true);
    rig.controller->setZoomLevel(2.0);
    QCOMPARE(device->videoZoomFactor(), device->minVideoZoomFactor());
    QVERIFY(!device->isLocked());
}

// A flash turned on for the back camera is off on the front one and comes back after switching
// back.
void CameraScreenTest::theFlashComesBackWithTheBackCamera() {
    CameraRig rig;
    CaptureDevice* device = rig.controller->device();
    CameraView* view = rig.view();
    test::tapView(rig.window, view->flashButton());
    QCOMPARE(device->flashMode(), FlashMode::On);
    QVERIFY(view->flashButton()->getSelected());

    test::tapView(rig.window, view->rotateButton());
    QCOMPARE(device->flashMode(), FlashMode::Off);  // the front camera has none
    rig.run(0.4);
    test::tapView(rig.window, view->rotateButton());
    rig.run(0.4);
    QCOMPARE(device->flashMode(), FlashMode::On);
    QVERIFY(view->flashButton()->getSelected());

    // Turned off on the back camera, it stays off across a switch.
    test::tapView(rig.window, view->flashButton());
    test::tapView(rig.window, view->rotateButton());
    rig.run(0.4);
    test::tapView(rig.window, view->rotateButton());
    rig.run(0.4);
    QCOMPARE(device->flashMode(), FlashMode::Off);
    QVERIFY(!view->flashButton()->getSelected());
}

// After a tap and a 3× zoom, switching cameras removes the focus square and fades the zoom, flash
// and grid buttons to 0; switching back restores them and resets the zoom to 1.
void CameraScreenTest::switchingCamerasKeepsOneInputAndHidesControls() {
    CameraRig rig;
    CaptureDevice* device = rig.controller->device();
    CameraView* view = rig.view();
    test::tapAt(rig.window, {207, 276});
    QVERIFY(view->focusRectangle());
    rig.controller->setZoomLevel(3.0);

    test::tapView(rig.window, view->rotateButton());
    QCOMPARE(device->position(), CameraPosition::Front);
    QCOMPARE(device->inputCount(), 1);
    QVERIFY(!view->focusRectangle());
    rig.run(0.4);
    for (MyButton* b : {view->zoomButton(), view->flashButton(), view->gridButton()}) QCOMPARE(b->alpha(), 0.0);
    QVERIFY(rig.waitForFrames(2));  // frames keep coming from the new camera

    test::tapView(rig.window, view->rotateButton());
    QCOMPARE(device->position(), CameraPosition::Back);
    QCOMPARE(device->inputCount(), 1);
    QCOMPARE(device->videoZoomFactor(), 1.0);
    QCOMPARE(view->zoomButton()->getText(), QStringLiteral("1 x"));
    rig.run(0.4);
    for (MyButton* b : {view->zoomButton(), view->flashButton(), view->gridButton()}) QCOMPARE(b->alpha(), 1.0);

    // The next tap makes a new square.
    test::tapAt(rig.window, {207, 276});
    QVERIFY(view->focusRectangle());
}

// The grid is hidden at first and has four subviews; the button fades it in and out over 0.3 s.
void CameraScreenTest::gridButtonFadesTheGrid() {
    CameraRig rig;
    CameraGrid* grid = rig.controller->gridView();
    QVERIFY(grid);
    QCOMPARE(grid->alpha(), 0.0);
    QCOMPARE(grid->subviews().size(), size_t(4));
    // Thirds of the preview's size cut to whole points (551.99 is 551), one point wide.
    QCOMPARE(grid->subviews()[0]->frame(), QRectF(0, 183, 414, 1));
    QCOMPARE(grid->subviews()[1]->frame(), QRectF(0, 367, 414, 1));
    QCOMPARE(grid->subviews()[2]->frame(), QRectF(138, 0, 1, 551));
    test::tapView(rig.window, rig.view()->gridButton());
    rig.run(0.3);
    QCOMPARE(grid->alpha(), 1.0);
    test::tapView(rig.window, rig.view()->gridButton());
    rig.run(0.3);
    QCOMPARE(grid->alpha(), 0.0);
}

// Picking a film in the strip reaches the renderer at once, but grain is built only when frames
// are drawn, and then just once until the ISO changes.
void CameraScreenTest::pickedFilmReachesThePreviewAndGrainIsRebuiltOnlyWhenNeeded() {
    CameraRig rig;
    CameraView* view = rig.view();
    CameraPreviewRenderer& look = rig.controller->renderer();
    QVERIFY(rig.waitForFrames(2));
    QCOMPARE(look.grainBuilds(), 0);

    test::tapView(rig.window, view->filmButton());
    rig.run(0.3);
    FilmGroupToolbar* picker = view->filmToolbar();
    QVERIFY(picker);
    QVERIFY(view->isLiveCameraVisible());
    picker->createPackage("Color", false);
    rig.run(0.3);
    FilmToolbar* strip = picker->filmToolbar();
    QVERIFY(strip);
    const FilmRef film = FilmEngine::getInstance().getFilmWithId(1);
    test::tapFilmBox(rig.window, strip, film->getFilmId());
    QCOMPARE(look.lutName(), film->getLUTImageName());
    QCOMPARE(rig.controller->getCurrentFilm(), film);

    QVERIFY(rig.waitForFrames(3));
    QCOMPARE(look.grainBuilds(), 1);
    QVERIFY(rig.waitForFrames(3));
    QCOMPARE(look.grainBuilds(), 1);  // frames reuse the grain

    // An ISO step in the camera's film controls gives new grain from the next frame.
    view->showFilmControls();
    rig.run(0.3);
    QVERIFY(view->filmControls());
    QCOMPARE(view->filmControls()->getCurrentFilm(), film);
    // Step 15 is ISO 800, applied to the film as its override.
    tapIsoStep(rig, view->filmControls(), 15);  // 800
    QCOMPARE(film->getChangedIso(), 800);
    QVERIFY(rig.waitForFrames(2));
    QCOMPARE(look.grainBuilds(), 2);
    test::tapView(rig.window, view->filmControlButtons()->okButton());
    rig.run(0.4);
    QVERIFY(!view->filmControls());
    QCOMPARE(film->getChangedIso(), 800);  // kept
    // When the controls close, the picker's bottom edge sits 64 points above 896.
    QCOMPARE(picker->center().y(), 896 - 60 - picker->height() / 2 - 4);
}

// The strip's box 0 gives a current film with id 0 rather than no film, and it still adds one
// grain build.
void CameraScreenTest::noFilmButtonGivesLut0() {
    CameraRig rig;
    CameraView* view = rig.view();
    rig.controller->filmSelectedToUseInCamera(FilmEngine::getInstance().getFilmWithId(2));
    QVERIFY(rig.waitForFrames(2));
    const int builds = rig.controller->renderer().grainBuilds();
    test::tapView(rig.window, view->filmButton());
    rig.run(0.3);
    view->filmToolbar()->createPackage("Color", false);
    rig.run(0.3);
    test::tapFilmBox(rig.window, view->filmToolbar()->filmToolbar(), 0);
    QCOMPARE(rig.controller->renderer().lutName(), std::string("lut_0"));
    const FilmRef none = rig.controller->getCurrentFilm();
    QVERIFY(none);
    QCOMPARE(none->getFilmId(), 0);
    // Film 0 has the catalogue's ISO and so its grain.
    QVERIFY(rig.waitForFrames(2));
    QCOMPARE(rig.controller->renderer().grainBuilds(), builds + 1);
}

// Each ISO change, the chosen one and the one undone by cancel, rebuilds grain; cancel also clears
// the override back to 0 and removes the favourite mark.
void CameraScreenTest::filmControlsCancelPutsIsoBackAndRebuildsGrain() {
    CameraRig rig;
    CameraView* view = rig.view();
    const FilmRef film = FilmEngine::getInstance().getFilmWithId(3);
    rig.controller->filmSelectedToUseInCamera(film);
    QVERIFY(rig.waitForFrames(2));
    const int before = rig.controller->renderer().grainBuilds();
    view->showFilmControls();
    rig.run(0.3);
    // Native ISO blue, the dot on it while no other is chosen.
    QCOMPARE(view->filmControls()->markedIso(), film->getIso());
    test::tapView(rig.window, view->filmControls()->favoriteButton());
    tapIsoStep(rig, view->filmControls(), 0);
    QCOMPARE(film->getChangedIso(), 10);
    QVERIFY(film->getFavorite());
    QVERIFY(rig.waitForFrames(2));
    QCOMPARE(rig.controller->renderer().grainBuilds(), before + 1);
    QCOMPARE(view->filmControlButtons()->layerLabel()->text(), QString::fromStdString(film->getFilmName()).toUpper());
    test::tapView(rig.window, view->filmControlButtons()->cancelButton());
    QCOMPARE(film->getChangedIso(), 0);
    QVERIFY(!film->getFavorite());
    QVERIFY(rig.waitForFrames(2));
    QCOMPARE(rig.controller->renderer().grainBuilds(), before + 2);  // the cancelled ISO's grain goes too
    rig.run(0.4);
    QVERIFY(!view->filmControls());
}

// F toggles the flash, G the grid, plus and minus step the zoom, Tab switches cameras, and Escape
// dismisses the camera.
void CameraScreenTest::keyboardDrivesTheCamera() {
    CameraRig rig;
    CaptureDevice* device = rig.controller->device();
    CameraView* view = rig.view();
    pressKey(rig.window, Qt::Key_F);
    QCOMPARE(device->flashMode(), FlashMode::On);
    QVERIFY(view->flashButton()->getSelected());
    pressKey(rig.window, Qt::Key_F);
    QCOMPARE(device->flashMode(), FlashMode::Off);
    pressKey(rig.window, Qt::Key_G);
    rig.run(0.3);
    QCOMPARE(rig.controller->gridView()->alpha(), 1.0);
    pressKey(rig.window, Qt::Key_Plus);
    QCOMPARE(device->videoZoomFactor(), 2.0);
    pressKey(rig.window, Qt::Key_Minus);
    QCOMPARE(device->videoZoomFactor(), 1.0);
    pressKey(rig.window, Qt::Key_Tab);
    QCOMPARE(device->position(), CameraPosition::Front);
    pressKey(rig.window, Qt::Key_Tab);
    QCOMPARE(device->position(), CameraPosition::Back);
    pressKey(rig.window, Qt::Key_Escape);
    rig.run(0.1);
    QVERIFY(rig.dismissed);
}

void CameraScreenTest::leavingPausesPostsAndDismisses() {
    CameraRig rig;
    int closing = 0;
    // The observer captures the local count by reference, so it is removed before this function
    // ends.
    NotificationCenter::defaultCenter().addObserver(this, "closingDownCameraAndShowMainViewGraphicsNow",
                                                    [&](const Notification&) { ++closing; });
    test::tapView(rig.window, rig.view()->backButton());
    rig.run(0.1);
    NotificationCenter::defaultCenter().removeObserver(this);
    // Tapping back posts the closing notification once, dismisses the camera, stops the device,
    // ends observing and empties the screen.
    QCOMPARE(closing, 1);
    QVERIFY(rig.dismissed);
    QVERIFY(!rig.controller->device()->isRunning());
    QVERIFY(!rig.controller->isObserving());
    QVERIFY(rig.screen->subviews().empty());
    // A film picked now does not reach the camera that is gone.
    NotificationCenter::defaultCenter().post("filmSelectedToUseInCamera", FilmEngine::getInstance().getFilmWithId(1));
    // The controller no longer observes, so the post leaves its renderer on "lut_0".
    QCOMPARE(rig.controller->renderer().lutName(), std::string("lut_0"));
}

// Saves three screen grabs: focus square with grid and a drag's bias, the black-and-white film
// picker, and the film controls.
void CameraScreenTest::grabsTheScreen() {
    CameraRig rig;
    CameraView* view = rig.view();
    rig.controller->filmSelectedToUseInCamera(FilmEngine::getInstance().getFilmWithId(5));
    test::tapAt(rig.window, {150, 200});
    drag(rig.window, QPointF(150, 250), {1, 31});
    test::tapView(rig.window, view->gridButton());
    QVERIFY(rig.waitForFrames(4));
    rig.run(0.5);
    QVERIFY(rig.waitForFrames(1));
    QVERIFY(rig.window.savePng(grabPath("camera-focus-square.png")));

    test::tapView(rig.window, view->filmButton());
    rig.run(0.4);
    view->filmToolbar()->createPackage("Bw", false);
    rig.run(0.4);
    QVERIFY(rig.waitForFrames(1));
    QVERIFY(rig.window.savePng(grabPath("camera-film-picker.png")));

    view->showFilmControls();
    rig.run(0.4);
    QVERIFY(rig.waitForFrames(1));
    QVERIFY(rig.window.savePng(grabPath("camera-film-controls.png")));
}

QTEST_MAIN(CameraScreenTest)
#include "CameraScreenTest.moc"
