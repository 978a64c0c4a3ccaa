// What the camera tells and keeps: a directly saved picture is announced by a
// short toast that names its album; the buttons over the live picture stay
// legible over a dark scene as over a bright one; the film chosen in the
// camera is there again on its next visit, in this run and the next.

#include <QDir>
#include <QMessageBox>
#include <QtTest>

#include <algorithm>

#include "camera/CameraTestSupport.h"
#include "darkroom/DarkroomViewTestSupport.h"
#include "film/FilmEngine.h"
#include "foundation/NotificationNames.h"
#include "foundation/Settings.h"
#include "foundation/Util.h"
#include "platform/NotificationCenter.h"
#include "platform/image/ImageCodec.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/views/TextView.h"
#include "shell/Presenter.h"
#include "shell/ShareDialog.h"
#include "widgets/MyButton.h"
#include "widgets/ToastBarView.h"

using namespace halvane;
using namespace halvane::screentest;

namespace {

QString grabFolder() {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/camera-grabs");
    QDir().mkpath(folder);
    return folder;
}

BitmapRef plain(int width, int height, uint8_t level) {
    auto bitmap = Bitmap::createUninitialized(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = bitmap->pixel(x, y);
            p[0] = p[1] = p[2] = level;
            p[3] = 255;
        }
    return bitmap;
}

int luminance(QRgb c) { return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000; }

// The spread of brightness inside a button's frame on the grabbed window:
// the icon against what lies behind it.
int contrastIn(const QImage& grab, const QRectF& frame, double scale) {
    const QRect r = QRectF(frame.x() * scale, frame.y() * scale, frame.width() * scale, frame.height() * scale)
                        .toAlignedRect()
                        .intersected(grab.rect());
    int lo = 255, hi = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const int l = luminance(grab.pixel(x, y));
            lo = std::min(lo, l);
            hi = std::max(hi, l);
        }
    return hi - lo;
}

} // namespace

class CameraFeedbackTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        installProgramServices();
        Util::setScreenModel(ScreenModel());
    }
    void init() {
        home_ = std::make_unique<TempHome>();
        Settings::getInstance().setUserWantsToSaveImagesWithJpeg(false);
        Settings::getInstance().saveCameraImageDirectly(false);
    }
    void cleanup() {
        Settings::getInstance().saveCameraImageDirectly(false);
        pumpFor(0.05);
        home_.reset();
    }

    void aDirectSaveShowsAToastNamingTheAlbum();
    void theButtonsStayLegibleOverTheScene_data();
    void theButtonsStayLegibleOverTheScene();
    void theFilmIsKeptForTheNextVisit();

private:
    std::unique_ptr<TempHome> home_;
};

void CameraFeedbackTest::aDirectSaveShowsAToastNamingTheAlbum() {
    Settings::getInstance().saveCameraImageDirectly(true);
    cameratest::CameraRig rig;
    Presenter& presenter = Presenter::forWindow(rig.window);
    rig.holdPhone(DeviceOrientationCode::Portrait);
    QVERIFY(!presenter.toast());
    rig.view()->snapStillImage();
    QVERIFY(pumpUntil([&] {
        rig.clock.advance(1.0 / 60);
        return !rig.view()->isSavingDirectly();
    }, 60));
    const std::string album = home_->libraryRoot() + "/" + PhotoLibrary::kHalvaneFolder;
    QCOMPARE(filesIn(album).size(), size_t(1));
    // No darkroom, no question: a toast that names where the picture went.
    QVERIFY(!rig.view()->isDarkroomVisible());
    ToastBarView* toast = presenter.toast();
    QVERIFY(toast);
    QCOMPARE(toast->titleView()->text(), CameraView::savedToastTitle());
    QCOMPARE(toast->subTitleView()->text(), CameraView::savedToastSubtitle(QStringLiteral("Halvane")));
    QVERIFY(toast->subTitleView()->text().contains(QString::fromUtf8(PhotoLibrary::kHalvaneFolder)));
    rig.clock.advance(ToastBarView::slideSeconds + 0.1);
    QCOMPARE(toast->holder()->center(), toast->shownCenter());
    QVERIFY(rig.window.savePng(grabFolder() + "/camera_direct_save_toast.png", 2.0));
    // Clear of the buttons along the top, which stay usable.
    const QRectF banner = toast->holder()->convertRectTo(toast->holder()->bounds(), nullptr);
    for (MyButton* button : {rig.view()->flashButton(), rig.view()->gridButton(), rig.view()->zoomButton(),
                             rig.view()->rotateButton()})
        QVERIFY(!banner.intersects(button->convertRectTo(button->bounds(), nullptr)));
    // Short: it goes by itself, and the shutter works meanwhile.
    QVERIFY(rig.view()->cameraButton()->alpha() > 0.99);
    QPointer<ToastBarView> guard(toast);
    rig.run(CameraView::savedToastSeconds + 1.5);
    QVERIFY(!guard || !guard->superview());
}

void CameraFeedbackTest::theButtonsStayLegibleOverTheScene_data() {
    QTest::addColumn<int>("level");
    QTest::newRow("a dark scene") << 8;
    QTest::newRow("a bright scene") << 245;
}

void CameraFeedbackTest::theButtonsStayLegibleOverTheScene() {
    QFETCH(int, level);
    const std::string scene = home_->path("scene.png");
    writePicture(scene, plain(960, 720, uint8_t(level)), false);
    cameratest::CameraRig rig(cameratest::CameraRig::Kind::Phone, scene);
    rig.holdPhone(DeviceOrientationCode::Portrait);
    QVERIFY(rig.waitForFrames(3));
    rig.run(0.5);
    const double scale = 2.0;
    const QImage grab = rig.window.grabImage(scale);
    QVERIFY(grab.save(grabFolder() + QStringLiteral("/camera_buttons_over_%1.png").arg(level < 128 ? "dark" : "bright")));
    CameraView* view = rig.view();
    // The buttons lie over the live picture, whose middle is the scene's.
    const QRectF preview = rig.controller->getPlayerView()->convertRectTo(rig.controller->getPlayerView()->bounds(), nullptr);
    const int sceneLevel = luminance(grab.pixel(int(preview.center().x() * scale), int(preview.center().y() * scale)));
    QVERIFY2(level < 128 ? sceneLevel < 60 : sceneLevel > 180, qPrintable(QString::number(sceneLevel)));
    for (MyButton* button : {view->flashButton(), view->gridButton(), view->zoomButton(), view->rotateButton()}) {
        const QRectF frame = button->convertRectTo(button->bounds(), nullptr);
        QVERIFY(preview.intersects(frame));
        const int contrast = contrastIn(grab, frame, scale);
        QVERIFY2(contrast >= 120, qPrintable(QStringLiteral("contrast %1 at %2,%3").arg(contrast).arg(frame.x()).arg(frame.y())));
    }
}

void CameraFeedbackTest::theFilmIsKeptForTheNextVisit() {
    const FilmRef first = FilmEngine::getInstance().getFilmWithId(2);
    const FilmRef second = FilmEngine::getInstance().getFilmWithId(5);
    QVERIFY(first && second);
    {
        cameratest::CameraRig rig;
        QVERIFY(!rig.controller->getCurrentFilm());
        NotificationCenter::defaultCenter().post(notification::filmSelectedToUseInCamera, first);
        QCOMPARE(rig.controller->getCurrentFilm(), first);
    }
    {
        // The next visit in this run.
        cameratest::CameraRig rig;
        QVERIFY(rig.controller->getCurrentFilm());
        QCOMPARE(rig.controller->getCurrentFilm()->getFilmId(), 2);
        QCOMPARE(rig.controller->renderer().lutName(), std::string("lut_2"));
        NotificationCenter::defaultCenter().post(notification::filmSelectedToUseInCamera, second);
    }
    // The next run: the settings read again from their file.
    Settings::reloadInstanceForTesting();
    {
        cameratest::CameraRig rig;
        QVERIFY(rig.controller->getCurrentFilm());
        QCOMPARE(rig.controller->getCurrentFilm()->getFilmId(), 5);
        // "Original" (no film) is kept the same way.
        NotificationCenter::defaultCenter().post(notification::filmSelectedToUseInCamera, FilmRef());
    }
    Settings::reloadInstanceForTesting();
    cameratest::CameraRig rig;
    QVERIFY(!rig.controller->getCurrentFilm());
}

QTEST_MAIN(CameraFeedbackTest)
#include "CameraFeedbackTest.moc"
