// The camera from the root screen: without access the permission page shows
// and nothing is presented; with access the camera comes up full-screen over
// the root, takes films from the picker, and goes again with Escape.

#include <QtTest>

#include "camera/CameraTestSupport.h"
#include "camera/CameraViewController.h"
#include "darkroom/DarkroomViewTestSupport.h"
#include "darkroom/FilmPickerTestSupport.h"
#include "platform/NotificationCenter.h"
#include "platform/photos/CameraAuthorization.h"
#include "shell/AllowCameraAccessView.h"
#include "shell/AppDelegate.h"
#include "shell/StartScreens.h"
#include "shell/ViewController.h"

using namespace halvane;

namespace {

struct Root {
    ManualAnimationClock clock;
    Window window;
    std::unique_ptr<ViewController> root;
    // Counts calls to the camera factory, so a test can tell whether a camera controller was ever
    // built; it stays 0 when access is refused.
    int camerasMade = 0;

    Root() {
        StartScreens screens;
        screens.startScreen = [](StartScreens::Kind, const QRectF& bounds) { return std::make_unique<View>(bounds); };
        // Each call bumps camerasMade before building the controller, so the count rises only when
        // the root actually asks for a camera.
        screens.camera = [this]() -> std::unique_ptr<PresentedController> {
            ++camerasMade;
            CameraViewController::Options options;
            options.forceVirtualCamera = true;
            return std::make_unique<CameraViewController>(std::move(options));
        };
        root = std::make_unique<ViewController>(window, std::move(screens));
        // Lets 1.5 seconds of clock time pass before any test step, in 1/30 s frames.
        run(1.5);
    }
    // Steps the manual clock one 1/30 s frame at a time, pumping events for 2 ms after each;
    // run(0.5) takes about 15 steps, and the floating-point sum may add one more.
    void run(double seconds) {
        for (double t = 0; t < seconds; t += 1.0 / 30) {
            clock.advance(1.0 / 30);
            screentest::pumpFor(0.002);
        }
    }
    // Depth-first search from the window's root view; returns the first view that casts to T, or
    // null if the tree holds none.
    template <class T>
    T* find() const {
        std::vector<View*> todo{window.rootView()};
        while (!todo.empty()) {
            View* v = todo.back();
            todo.pop_back();
            if (auto* t = dynamic_cast<T*>(v)) return t;
            for (View* c : v->subviews()) todo.push_back(c);
        }
        return nullptr;
    }
};

// Resets any earlier authorization answer and installs a prompt that replies with grant at once,
// so no dialog waits on a person.
void answerCamera(bool grant) {
    CameraAuthorization::reset();
    CameraAuthorization::setPrompt([grant](std::function<void(bool)> reply) { reply(grant); });
}

} // namespace

class CameraFlowTest : public QObject {
    Q_OBJECT
private slots:
    // One temporary home for the whole case, shared by both tests rather than made per test.
    void initTestCase() {
        home_ = std::make_unique<screentest::TempHome>();
        test::setUpFilmTestProcess();
        Util::setScreenModel(ScreenModel());
    }
    void cleanupTestCase() {
        // Drops the canned prompt so later code gets no leftover answer.
        CameraAuthorization::setPrompt({});
        home_.reset();
    }

    void withoutAccessThePermissionPageShows();
    void withAccessTheCameraComesUpAndLeavesWithEscape();

private:
    std::unique_ptr<screentest::TempHome> home_;
};

void CameraFlowTest::withoutAccessThePermissionPageShows() {
    // The refusal is set before Root exists, so the first request the root makes is answered no.
    answerCamera(false);
    Root r;
    NotificationCenter::defaultCenter().post("startTheCamera");
    r.run(0.5);
    QVERIFY(r.find<AllowCameraAccessView>());
    QVERIFY(!r.root->presentedViewController());
    QCOMPARE(r.camerasMade, 0);
}

void CameraFlowTest::withAccessTheCameraComesUpAndLeavesWithEscape() {
    answerCamera(true);
    bool granted = false;
    // Access is granted and settled beforehand, so the post below presents the camera at once; the
    // checks right after the post run without advancing the clock.
    CameraAuthorization::requestAccess([&](bool ok) { granted = ok; });
    QVERIFY(screentest::pumpUntil([&] { return granted; }));
    Root r;
    NotificationCenter::defaultCenter().post("startTheCamera");
    QCOMPARE(r.camerasMade, 1);
    auto* camera = dynamic_cast<CameraViewController*>(r.root->presentedViewController());
    QVERIFY(camera);
    QVERIFY(camera->device()->isVirtual());
    // 1.6 seconds of frames pass before the session is expected to exist.
    r.run(1.6);
    QVERIFY(camera->hasSession());
    QVERIFY(AppDelegate::isCameraViewControllerVisible());
    // Advances the clock frame by frame until the preview has shown at least two frames.
    QVERIFY(screentest::pumpUntil([&] {
        r.clock.advance(1.0 / 30);
        return camera->getPlayerView()->framesShown() >= 2;
    }));

    // A film picked while the camera is in front goes to its preview.
    NotificationCenter::defaultCenter().post("filmSelectedToUseInCamera", FilmEngine::getInstance().getFilmWithId(2));
    // Film 2's look shows up as "lut_2" on the presented camera's renderer.
    QCOMPARE(camera->renderer().lutName(), std::string("lut_2"));

    // A real key event sent to the window; after 0.2 s nothing is presented and no CameraView
    // remains in the tree.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&r.window, &escape);
    r.run(0.2);
    QVERIFY(!r.root->presentedViewController());
    QVERIFY(!r.find<CameraView>());
}

QTEST_MAIN(CameraFlowTest)
#include "CameraFlowTest.moc"
