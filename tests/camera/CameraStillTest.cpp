// Taking a picture: the orientation read from the accelerometer, the still
// turned upright, handed to the darkroom with the camera's film as its first
// layer, or developed and saved at once; and the shutter while busy.

#include <QDir>
#include <QtTest>

#include <algorithm>
#include <cmath>

#include "camera/CameraTestSupport.h"
#include "darkroom/DarkroomViewTestSupport.h"
#include "darkroom/FilmPickerTestSupport.h"
#include "foundation/ImageExtensions.h"
#include "foundation/Settings.h"
#include "platform/image/ImageCodec.h"
#include "platform/photos/PhotoLibrary.h"

using namespace halvane;
using namespace halvane::cameratest;

namespace {

// Mean difference of two pictures brought to a small common size.
double meanDifference(const QImage& a, const QImage& b) {
    // Both pictures are squashed to 48 x 48, ignoring aspect, and turned into 3 bytes per pixel
    // without alpha, so pictures of any size compare byte for byte; each row is 48 * 3 = 144
    // bytes.
    const QImage sa = a.scaled(48, 48, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB888);
    const QImage sb = b.scaled(48, 48, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48 * 3; ++x) sum += std::abs(int(sa.constScanLine(y)[x]) - int(sb.constScanLine(y)[x]));
    // Divides the sum by all 6912 channel bytes, so the result is a per-byte mean from 0 for
    // identical pictures up to 255.
    return sum / (48 * 48 * 3);
}

// Averages max minus min channel over every seventh pixel in each direction: 0 for a grey picture,
// larger the more colour there is. For 640 x 480 the grid is 92 x 69 = 6348 samples, and n counts
// them in the inner loop's step.
double meanChroma(const QImage& image) {
    double chroma = 0;
    int n = 0;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7, ++n) {
            const QRgb p = image.pixel(x, y);
            chroma += std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)});
        }
    // An empty image has no samples and gives 0 instead of dividing by zero.
    return n ? chroma / n : 0;
}

// The bitmap's bytes are read as premultiplied RGBA rows of exactly width * 4 bytes; copy()
// detaches the result from the bitmap's buffer so it stays valid after the bitmap goes.
QImage toQImage(const BitmapRef& bitmap) {
    return QImage(bitmap->data(), bitmap->width(), bitmap->height(), bitmap->width() * 4,
                  QImage::Format_RGBA8888_Premultiplied)
        .copy();
}

} // namespace

// Each slot is a Qt Test case; a slot ending in _data supplies the rows that the slot of the same
// name without the suffix runs once each.
class CameraStillTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first case.
    void initTestCase() {
        test::setUpFilmTestProcess();
        Util::setScreenModel(ScreenModel());
    }
    // Runs before every case, so a case that saves directly or picks a film cannot change how the
    // next one starts.
    void init() {
        test::resetCatalogue();
        Settings::getInstance().saveCameraImageDirectly(false);
        // Each case's camera starts without the film an earlier one chose.
        Settings::getInstance().setCameraFilmId(std::nullopt);
    }

    void orientationFromGravity_data();
    void orientationFromGravity();
    void unrecognisedSamplesAndErrorsKeepTheLastOrientation();
    void stillComesOutUprightInEachOrientation_data();
    void stillComesOutUprightInEachOrientation();
    void onlyARealSensorIsUsed_data();
    void onlyARealSensorIsUsed();
    void aMachineCameraWithoutSensorKeepsTheFramesWayUp();
    void aWideCamerasStillHoldsWhatThePreviewShows();
    void stillOpensInTheDarkroomWithTheFilmLayerFirst();
    void pictureWithoutFilmOpensWithoutFilmLayer();
    void failedStillTakesTheWaitingDarkroomAway();
    void directSavingDevelopsWithTheFilmIntoTheAlbum();
};

// Each row is a gravity vector, the orientation code it should give and the degrees the still is
// turned for that code. Face up and face down get the same 90 as portrait. The tilted row is 30
// degrees off portrait (sin 30 = 0.5, cos 30 ≈ 0.866) and still counts as portrait, while 45
// degrees lies between portrait and landscape right and gives code 0 with no turn.
void CameraStillTest::orientationFromGravity_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("z");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("degrees");
    QTest::newRow("portrait") << 0.0 << -1.0 << 0.0 << 1 << 90;
    QTest::newRow("upside down") << 0.0 << 1.0 << 0.0 << 2 << 270;
    QTest::newRow("landscape left") << -1.0 << 0.0 << 0.0 << 3 << 0;
    QTest::newRow("landscape right") << 1.0 << 0.0 << 0.0 << 4 << 180;
    QTest::newRow("face up") << 0.0 << 0.0 << -1.0 << 5 << 90;
    QTest::newRow("face down") << 0.0 << 0.0 << 1.0 << 6 << 90;
    QTest::newRow("portrait, tilted 30 degrees") << 0.5 << -0.866 << 0.0 << 1 << 90;
    QTest::newRow("45 degrees: nothing near enough") << 0.7071 << -0.7071 << 0.0 << 0 << 0;
}

void CameraStillTest::orientationFromGravity() {
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, z);
    QFETCH(int, code);
    QFETCH(int, degrees);
    // The rotation is taken from the code alone, so every row with the same code must expect the
    // same degrees.
    const DeviceOrientationCode found = orientationFromAcceleration(x, y, z);
    QCOMPARE(int(found), code);
    QCOMPARE(stillRotationDegrees(found), degrees);
}

void CameraStillTest::unrecognisedSamplesAndErrorsKeepTheLastOrientation() {
    DeviceOrientationMonitor monitor;
    auto source = std::make_unique<TestAccelerometer>();
    TestAccelerometer* accel = source.get();
    // The monitor owns the source from here on; the raw pointer kept before the move is how the
    // test sends samples, and each check straight after a send shows the monitor updates at once.
    monitor.startMonitoringDeviceRotation(std::move(source));
    QCOMPARE(monitor.orientation(), DeviceOrientationCode::Unknown);
    accel->send(-1, 0, 0);
    QCOMPARE(monitor.orientation(), DeviceOrientationCode::LandscapeLeft);
    // A sample halfway between two axes is recognised as nothing, and an error follows; neither
    // may replace the orientation last recognised.
    accel->send(0.7071, -0.7071, 0);
    accel->fail("no reading");
    QCOMPARE(monitor.orientation(), DeviceOrientationCode::LandscapeLeft);
}

void CameraStillTest::stillComesOutUprightInEachOrientation_data() {
    QTest::addColumn<int>("orientation");
    QTest::newRow("portrait") << 1;
    QTest::newRow("upside down") << 2;
    QTest::newRow("landscape left") << 3;
    QTest::newRow("landscape right") << 4;
}

void CameraStillTest::stillComesOutUprightInEachOrientation() {
    QFETCH(int, orientation);
    const auto code = DeviceOrientationCode(orientation);
    CameraRig rig;
    // holdPhone turns the virtual camera's sensor and sends the matching gravity to the test
    // accelerometer, so the still's turn is decided by the controller from those readings.
    rig.holdPhone(code);
    // The darkroom shows at once, before the still is developed; the pump then moves the test
    // clock one 60 Hz frame per round until a developed image exists.
    rig.view()->snapStillImage();
    QVERIFY(rig.view()->isDarkroomVisible());
    QVERIFY(screentest::pumpUntil([&] {
        rig.clock.advance(1.0 / 60);
        return rig.view()->lastDevelopedImage() != nullptr;
    }));
    const BitmapRef picture = rig.view()->lastDevelopedImage();
    // The sensor's still is 640 x 480; portrait and upside down are turned a quarter turn into 480
    // x 640, and both landscape codes keep 640 x 480.
    const bool sideways = code == DeviceOrientationCode::LandscapeLeft || code == DeviceOrientationCode::LandscapeRight;
    QCOMPARE(picture->width(), sideways ? 640 : 480);
    QCOMPARE(picture->height(), sideways ? 480 : 640);

    // The scene as the eye saw it then: the picture matches it far better
    // than the same picture turned the other way up.
    const QImage scene = rig.camera->renderScene(picture->width(), picture->height(), false);
    const QImage got = toQImage(picture);
    const double upright = meanDifference(got, scene);
    // The 180-degree turn tells right way up from upside down, which the size checks cannot; the
    // factor of 2 asks for a clear margin, and both numbers are printed on failure.
    const double turned = meanDifference(got.transformed(QTransform().rotate(180)), scene);
    QVERIFY2(upright * 2 < turned, qPrintable(QString("upright %1, turned %2").arg(upright).arg(turned)));
}

// Backend names as the platform lists them: with none, or with only the dummy backend, nothing is
// chosen; a real backend is chosen whether it is alone or listed after the dummy one.
void CameraStillTest::onlyARealSensorIsUsed_data() {
    QTest::addColumn<QList<QByteArray>>("backends");
    QTest::addColumn<QByteArray>("chosen");
    QTest::newRow("none") << QList<QByteArray>{} << QByteArray();
    QTest::newRow("the stand-in only") << QList<QByteArray>{"dummy.accelerometer"} << QByteArray();
    QTest::newRow("a sensor after the stand-in")
        << QList<QByteArray>{"dummy.accelerometer", "iio.accelerometer"} << QByteArray("iio.accelerometer");
    QTest::newRow("a sensor") << QList<QByteArray>{"sensorfw.accelerometer"} << QByteArray("sensorfw.accelerometer");
}

void CameraStillTest::onlyARealSensorIsUsed() {
    QFETCH(QList<QByteArray>, backends);
    QFETCH(QByteArray, chosen);
    // value_or turns "no sensor" into an empty QByteArray so it compares with the empty expected
    // names.
    QCOMPARE(realAccelerometer(backends).value_or(QByteArray()), chosen);
}

void CameraStillTest::aMachineCameraWithoutSensorKeepsTheFramesWayUp() {
    // A machine camera kind gets no test accelerometer from the rig, so the controller has to look
    // at the machine's own sensors.
    CameraRig rig(CameraRig::Kind::MachineCamera);
    // Long enough for a stand-in sensor's readings to arrive, were one used.
    screentest::pumpFor(0.5);
    rig.run(0.2);
    rig.view()->snapStillImage();
    QVERIFY(screentest::pumpUntil([&] {
        rig.clock.advance(1.0 / 60);
        return rig.view()->lastDevelopedImage() != nullptr;
    }));
    const BitmapRef picture = rig.view()->lastDevelopedImage();
    // With no orientation recognised the still is not turned: it keeps the sensor's 640 x 480.
    QCOMPARE(picture->width(), 640);
    QCOMPARE(picture->height(), 480);
}

void CameraStillTest::aWideCamerasStillHoldsWhatThePreviewShows() {
    CameraRig rig(CameraRig::Kind::WideMachineCamera);
    // Waiting for two new frames makes sure frameRect is measured on a real 16:9 frame, not on the
    // preview before any frame arrived.
    QVERIFY(rig.waitForFrames(2));
    CameraPreviewView* preview = rig.controller->getPlayerView();
    const QRectF shown = preview->frameRect();
    // The whole 16:9 frame is shown, as wide as the preview.
    QVERIFY(preview->bounds().contains(shown));
    QVERIFY(std::abs(shown.width() - preview->bounds().width()) < 0.01);
    QVERIFY(std::abs(shown.width() / shown.height() - 16.0 / 9.0) < 0.01);
    // The window is saved as a PNG in the temp folder for a person to look at; only a failed save
    // fails the case.
    const QString grabs = QDir::temp().filePath("halvane-camera-grabs");
    QDir().mkpath(grabs);
    QVERIFY(rig.window.savePng(QDir(grabs).filePath("camera-wide-preview.png")));

    rig.view()->snapStillImage();
    QVERIFY(screentest::pumpUntil([&] {
        rig.clock.advance(1.0 / 60);
        return rig.view()->lastDevelopedImage() != nullptr;
    }));
    const BitmapRef picture = rig.view()->lastDevelopedImage();
    // The still is the wide device's full 1280 x 720, the same 16:9 as the preview showed.
    QCOMPARE(picture->width(), 1280);
    QCOMPARE(picture->height(), 720);
}

void CameraStillTest::stillOpensInTheDarkroomWithTheFilmLayerFirst() {
    CameraRig rig;
    CameraView* view = rig.view();
    // Chosen in the picker, which is then put away again.
    test::tapView(rig.window, view->filmButton());
    rig.run(0.3);
    // A package named Color is made in the picker, then box 3 is tapped; the controller's current
    // film confirms id 3 was taken.
    view->filmToolbar()->createPackage("Color", false);
    rig.run(0.3);
    test::tapFilmBox(rig.window, view->filmToolbar()->filmToolbar(), 3);
    QCOMPARE(rig.controller->getCurrentFilm()->getFilmId(), 3);

    // The shutter shows the darkroom at once and hides the live camera, and while the darkroom is
    // there the film selector no longer works on the camera image.
    test::tapView(rig.window, view->cameraButton());
    QVERIFY(view->isDarkroomVisible());
    QVERIFY(!rig.controller->usesFilmSelectorToManipulateCameraImage());
    QVERIFY(!view->isLiveCameraVisible());
    // A second press while the darkroom waits or shows does nothing.
    test::tapView(rig.window, view->cameraButton());
    QVERIFY(screentest::pumpUntil([&] {
        rig.clock.advance(1.0 / 60);
        // Waits until the darkroom exists and holds the original still.
        return view->darkroomView() && view->darkroomView()->getOriginalImage();
    }));
    // 0.6 s lets the darkroom finish fading in, so its alpha is exactly 1.
    rig.run(0.6);
    QCOMPARE(view->darkroomView()->alpha(), 1.0);
    LayerEngine& engine = LayerEngine::getInstance();
    QVERIFY(engine.getNumberOfLayers() >= 1);
    // The layer at position 0 must be a film layer carrying the camera's film 3, and it must be
    // the only film layer, so the film is not applied twice.
    auto first = std::dynamic_pointer_cast<DarkroomFilmLayer>(engine.getLayerAtPosition(0));
    QVERIFY(first);
    QCOMPARE(first->getFilm()->getFilmId(), 3);
    QCOMPARE(test::filmLayers().size(), size_t(1));
    QCOMPARE(rig.controller->gridView()->alpha(), 0.0);

    // Back to the camera: the darkroom fades away, the engine is empty, the shutter works again.
    view->darkroomView()->exitDarkroom();
    // 0.4 s lets the darkroom fade out; leaving it empties the layer engine and gives the film
    // selector back to the live image.
    rig.run(0.4);
    QVERIFY(!view->isDarkroomVisible());
    QCOMPARE(engine.getNumberOfLayers(), 0);
    QVERIFY(rig.controller->usesFilmSelectorToManipulateCameraImage());
}

void CameraStillTest::pictureWithoutFilmOpensWithoutFilmLayer() {
    CameraRig rig;
    // init cleared the camera's film, so the darkroom receives the original still with no film
    // layer.
    rig.view()->snapStillImage();
    QVERIFY(screentest::pumpUntil([&] {
        rig.clock.advance(1.0 / 60);
        return rig.view()->darkroomView() && rig.view()->darkroomView()->getOriginalImage();
    }));
    QCOMPARE(test::filmLayers().size(), size_t(0));
    // Leaving and running 0.4 s lets the darkroom finish fading before the rig is destroyed.
    rig.view()->exitDarkroomAndShowCamera();
    rig.run(0.4);
}

void CameraStillTest::failedStillTakesTheWaitingDarkroomAway() {
    CameraRig rig;
    // The catcher exists before the shutter so the popup shown on failure is caught.
    screentest::PopupCatcher popups;
    // No still output: the device answers with no picture.
    rig.controller->pauseTheCamera();
    rig.view()->snapStillImage();
    QVERIFY(screentest::pumpUntil([&] {
        rig.clock.advance(1.0 / 60);
        return !popups.popups().empty();
    }));
    // The waiting darkroom has been removed again, and the popup's exact text is compared.
    QVERIFY(!rig.view()->isDarkroomVisible());
    QCOMPARE(popups.last()->text(), std::string("The picture could not be taken. Please try again."));
}

void CameraStillTest::directSavingDevelopsWithTheFilmIntoTheAlbum() {
    // The album lies under this temporary home's library root, where exactly one file is expected
    // after saving.
    screentest::TempHome home;
    // Set before the rig is built, and switched off again at the end of the case as well as by
    // init.
    Settings::getInstance().saveCameraImageDirectly(true);
    CameraRig rig;
    rig.holdPhone(DeviceOrientationCode::Portrait);
    // Film 80 is given to the controller directly, not chosen through the picker.
    const FilmRef film = FilmEngine::getInstance().getFilmWithId(80);
    QVERIFY(film);
    rig.controller->filmSelectedToUseInCamera(film);
    rig.view()->snapStillImage();
    // In direct-save mode the darkroom is never shown, neither right after the shutter nor once
    // saving has ended.
    QVERIFY(!rig.view()->isDarkroomVisible());
    const std::string album = home.libraryRoot() + "/" + PhotoLibrary::kHalvaneFolder;
    // Saving ends once the picture is in the album.
    QVERIFY(screentest::pumpUntil([&] {
        rig.clock.advance(1.0 / 60);
        return !rig.view()->isSavingDirectly();
    }, 60));
    QVERIFY(!rig.view()->isDarkroomVisible());
    const auto names = screentest::filesIn(album);
    QCOMPARE(names.size(), size_t(1));
    // The saved file is decoded again so its size can be checked against the still.
    const BitmapRef saved = decodeImageFile(album + "/" + names[0]);
    QVERIFY(saved);
    // The still still has colour here while the saved file has none, which shows the film was
    // applied on the way into the album.
    const BitmapRef still = rig.view()->lastDevelopedImage();
    QCOMPARE(saved->width(), still->width());
    QCOMPARE(saved->height(), still->height());
    // Developed with the film: the black-and-white film leaves no colour.
    QVERIFY2(meanChroma(toQImage(still)) > 10, "the scene has colour");
    QVERIFY2(meanChroma(toQImage(saved)) < 3, "the saved picture is black and white");
    Settings::getInstance().saveCameraImageDirectly(false);
}

QTEST_MAIN(CameraStillTest)
#include "CameraStillTest.moc"
