// Leaving a screen while its work runs on a worker: the darkroom closed while
// its photograph loads or develops, Escape after the development finished but
// before its picture was handed over, the camera closed while a still is
// developed, and a shutter pressed again while a picture is saved.

#include <QDir>
#include <QtTest>

#include <chrono>
#include <memory>
#include <thread>

#include "camera/CameraTestSupport.h"
#include "darkroom/DarkroomImageView.h"
#include "darkroom/DarkroomView.h"
#include "darkroom/DarkroomViewTestSupport.h"
#include "film/FilmEngine.h"
#include "foundation/Settings.h"
#include "layers/LayerEngine.h"
#include "layers/DarkroomRenderer.h"
#include "platform/WorkerPool.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/Window.h"
#include "print/SaveDestination.h"
#include "widgets/MyButton.h"

using namespace halvane;
using namespace halvane::screentest;

namespace {

// Only the Render and Library pools are checked; other queues are not.
bool queuesIdle() {
    WorkerQueues& queues = WorkerQueues::process();
    return queues.pool(WorkQueue::Render).isIdle() && queues.pool(WorkQueue::Library).isIdle();
}

// Waits for the workers without running the main queue: what they deliver
// stays queued.
bool workersFinishWithoutDelivering(double seconds = 60.0) {
    // Polls every 5 ms against a steady clock until both pools are idle. It returns false once the
    // deadline (60 s by default) passes.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!queuesIdle()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Everything done and handed back.
bool settle() {
    // pumpUntil runs the main queue while the workers finish. A further 0.05 s lets deliveries
    // posted by the last worker task run too. Only whether the workers went idle is returned.
    const bool idle = pumpUntil(queuesIdle, 60.0);
    pumpFor(0.05);
    return idle;
}

} // namespace

class LeavingWhileWorkingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        installProgramServices();
        // One screen model for every test, set once.
        Util::setScreenModel(ScreenModel());
    }
    // Each test gets a fresh home, a manual animation clock and a new window. Settings are set to
    // no JPEG saves and no direct camera saves.
    void init() {
        home_ = std::make_unique<TempHome>();
        Settings::getInstance().setUserWantsToSaveImagesWithJpeg(false);
        Settings::getInstance().saveCameraImageDirectly(false);
        clock_ = std::make_unique<ManualAnimationClock>();
        window_ = std::make_unique<Window>();
    }
    // The window goes first, taking the darkroom with it. The engine is then reset and settle
    // drains late work before the clock and home are destroyed. Direct saving is switched off
    // again because two camera tests turn it on.
    void cleanup() {
        darkroom_ = nullptr;
        window_.reset();
        LayerEngine::getInstance().resetEverything();
        settle();
        clock_.reset();
        home_.reset();
        Settings::getInstance().saveCameraImageDirectly(false);
    }

    void aDarkroomClosedWhileItsPhotographLoadsTakesNothingLate_data();
    void aDarkroomClosedWhileItsPhotographLoadsTakesNothingLate();
    void aDarkroomClosedWhileDevelopingWritesNothing();
    void escapeAfterTheDevelopmentFinishedWritesNothing();
    void aCameraClosedWhileAStillIsDevelopedWritesNothing();
    void repeatedShutterPressesSaveOnePicture();

private:
    std::string albumFolder() const { return home_->libraryRoot() + "/" + PhotoLibrary::kHalvaneFolder; }
    // Adds a darkroom covering the root view and shows the picture. One second on the manual clock
    // runs its animations, then it waits until the image view holds a picture and is not busy; a
    // timeout there is not reported.
    DarkroomView* openPicture(const BitmapRef& picture) {
        View* root = window_->rootView();
        darkroom_ = root->addSubview(std::make_unique<DarkroomView>(root->bounds()));
        darkroom_->setPhotoLibrary(home_->sharedLibrary());
        darkroom_->addImageToDarkroom(picture, std::nullopt);
        darkroom_->showImage();
        clock_->advance(1.0);
        pumpUntil([&] { return darkroom_->imageView()->pictureCount() > 0 && !darkroom_->imageView()->isBusy(); });
        return darkroom_;
    }

    std::unique_ptr<TempHome> home_;
    std::unique_ptr<ManualAnimationClock> clock_;
    std::unique_ptr<Window> window_;
    DarkroomView* darkroom_ = nullptr;
};

// One row per way a full-size load can still be running when the darkroom goes.
void LeavingWhileWorkingTest::aDarkroomClosedWhileItsPhotographLoadsTakesNothingLate_data() {
    QTest::addColumn<bool>("fromLibrary");
    QTest::newRow("a library photo being reopened") << true;
    QTest::newRow("a file's full size being read for a save") << false;
}

void LeavingWhileWorkingTest::aDarkroomClosedWhileItsPhotographLoadsTakesNothingLate() {
    QFETCH(bool, fromLibrary);
    PopupCatcher boxes;
    const std::string path = home_->libraryRoot() + "/big.jpg";
    // A 3000 x 2000 file, so a late full size is told apart from the 300 x 200 picture shown
    // first.
    writePicture(path, gradient(3000, 2000), true);
    View* root = window_->rootView();
    if (fromLibrary) {
        auto asset = home_->library().fetchAsset("big.jpg");
        QVERIFY(asset);
        darkroom_ = root->addSubview(std::make_unique<DarkroomView>(root->bounds()));
        darkroom_->setPhotoLibrary(home_->sharedLibrary());
        // Opening with the small picture and the asset makes the darkroom load the full size from
        // the library.
        darkroom_->addImageToDarkroom(gradient(300, 200), asset);
        darkroom_->showImage();
        QVERIFY(darkroom_->isLoadingFullSize());
    } else {
        bool opened = false;
        DarkroomView::openPhotoFile(root, path, [&](DarkroomView* darkroom, const std::string&) {
            darkroom_ = darkroom;
            opened = true;
            // A save asks for the full size at once.
            darkroom_->saveImageToDestination(kSaveCopy);
        });
        QVERIFY(pumpUntil([&] { return opened; }));
        QVERIFY(darkroom_ && darkroom_->isLoadingFullSize());
    }
    // The darkroom leaves and the engine is reset while the full size is still loading.
    darkroom_->removeFromSuperview();
    darkroom_ = nullptr;
    LayerEngine::getInstance().resetEverything();
    QVERIFY(settle());
    // A late delivery would have put the whole photograph into the engine.
    const CIImageRef full = LayerEngine::getInstance().getFullNegative();
    // Any negative narrower than 3000, or none at all, passes.
    QVERIFY(!full || full->extent().width < 3000);
    QVERIFY(boxes.popups().empty());
    QVERIFY(filesIn(albumFolder()).empty());
}

void LeavingWhileWorkingTest::aDarkroomClosedWhileDevelopingWritesNothing() {
    // A vignette layer is applied so the save has an edit to develop.
    openPicture(gradient(2400, 1800));
    LayerEngine::getInstance().createOrReuseLayerOfType(kLayerVignette, "");
    LayerEngine::getInstance().useAnyChangesInCurrentEditingLayer();
    PopupCatcher boxes;
    darkroom_->saveImageToDestination(kSaveCopy);
    // Removed while the save is still in progress.
    QVERIFY(darkroom_->isSaving());
    darkroom_->removeFromSuperview();
    darkroom_ = nullptr;
    QVERIFY(settle());
    QVERIFY(filesIn(albumFolder()).empty());
    QVERIFY(boxes.popups().empty());
}

void LeavingWhileWorkingTest::escapeAfterTheDevelopmentFinishedWritesNothing() {
    openPicture(gradient(1200, 900));
    LayerEngine::getInstance().createOrReuseLayerOfType(kLayerVignette, "");
    LayerEngine::getInstance().useAnyChangesInCurrentEditingLayer();
    // Waits until the renderer is idle, or there is none, before the save starts.
    QVERIFY(pumpUntil([] {
        auto renderer = LayerEngine::getInstance().getRenderer();
        return !renderer || !renderer->isBusy();
    }));
    PopupCatcher boxes;
    darkroom_->saveImageToDestination(kSaveCopy);
    QVERIFY(darkroom_->isSaving());
    // The picture is developed and waits on the main queue to be handed over.
    QVERIFY(workersFinishWithoutDelivering());
    darkroom_->cancelSaving();  // what Escape does while saving
    QVERIFY(settle());
    // The darkroom still exists here; its saving must end, with no file, saved popup or message
    // box.
    QVERIFY(pumpUntil([&] { return !darkroom_->isSaving(); }));
    QVERIFY(filesIn(albumFolder()).empty());
    QVERIFY(!darkroom_->savedPopup());
    QVERIFY(boxes.popups().empty());
}

void LeavingWhileWorkingTest::aCameraClosedWhileAStillIsDevelopedWritesNothing() {
    Settings::getInstance().saveCameraImageDirectly(true);
    PopupCatcher boxes;
    auto rig = std::make_unique<cameratest::CameraRig>();
    rig->holdPhone(DeviceOrientationCode::Portrait);
    rig->view()->snapStillImage();
    // Advancing the clock by one frame at each check until the still is being developed directly;
    // the rig is then destroyed mid-development.
    QVERIFY(pumpUntil([&] {
        rig->clock.advance(1.0 / 60);
        return rig->view()->isDevelopingDirectly();
    }));
    rig.reset();
    QVERIFY(settle());
    QVERIFY(filesIn(albumFolder()).empty());
    QVERIFY(boxes.popups().empty());
}

void LeavingWhileWorkingTest::repeatedShutterPressesSaveOnePicture() {
    Settings::getInstance().saveCameraImageDirectly(true);
    cameratest::CameraRig rig;
    rig.holdPhone(DeviceOrientationCode::Portrait);
    MyButton* shutter = rig.view()->cameraButton();
    rig.view()->snapStillImage();
    // The first press starts a direct save at once.
    QVERIFY(rig.view()->isSavingDirectly());
    // Visibly busy, and deaf to further presses until the picture is saved.
    QVERIFY(shutter->alpha() < 1.0);
    // A screenshot of the busy camera is saved in a responsive-grabs folder beside the test
    // program.
    const QString grabs = QCoreApplication::applicationDirPath() + QStringLiteral("/responsive-grabs");
    QDir().mkpath(grabs);
    QVERIFY(rig.window.savePng(grabs + QStringLiteral("/camera-saving.png"), 1.0));
    // Four more presses, 0.05 s of clock apart, while the first picture is saved.
    for (int i = 0; i < 4; ++i) {
        rig.clock.advance(0.05);
        pumpFor(0.01);
        rig.view()->snapStillImage();
    }
    QVERIFY(pumpUntil([&] {
        rig.clock.advance(1.0 / 60);
        return !rig.view()->isSavingDirectly();
    }, 60));
    QVERIFY(settle());
    // Exactly one file, and the shutter's alpha back to 1.0 once saving ends.
    QCOMPARE(filesIn(albumFolder()).size(), size_t(1));
    QCOMPARE(shutter->alpha(), 1.0);
    // Once saved, the shutter takes the next picture.
    rig.view()->snapStillImage();
    QVERIFY(rig.view()->isSavingDirectly());
    QVERIFY(pumpUntil([&] {
        rig.clock.advance(1.0 / 60);
        return !rig.view()->isSavingDirectly();
    }, 60));
    QVERIFY(settle());
    // The press after saving adds a second file.
    QCOMPARE(filesIn(albumFolder()).size(), size_t(2));
}

QTEST_MAIN(LeavingWhileWorkingTest)
#include "LeavingWhileWorkingTest.moc"
