// Screens where they meet, through the real root controller: keys go to the
// front-most screen and up, questions and shares show over the camera and the
// darkroom over it, closing the window with an unsaved edit asks, and the
// darkroom's edge paths (a drop, Ctrl+S over an open setting) end consistent.

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QLabel>
#include <QtTest>

#include <memory>

#include "camera/CameraView.h"
#include "camera/CameraViewController.h"
#include "content/EditorialManager.h"
#include "content/UrlFetcher.h"
#include "content/UrlResponseCache.h"
#include "content/EditorialSelectorView.h"
#include "darkroom/CropManagerView.h"
#include "darkroom/CropToolbar.h"
#include "layers/DarkroomCropLayer.h"
#include "widgets/ButtonToolTips.h"
#include "darkroom/DarkroomToolbarView.h"
#include "darkroom/DarkroomView.h"
#include "darkroom/DarkroomImageView.h"
#include "darkroom/DarkroomViewTestSupport.h"
#include "darkroom/SaveToolbar.h"
#include "darkroom/LightLeakToolbar.h"
#include "darkroom/TexturePickerToolbar.h"
#include "darkroom/ToolsToolbar.h"
#include "film/FilmEngine.h"
#include "foundation/NotificationNames.h"
#include "foundation/Settings.h"
#include "layers/DarkroomRenderer.h"
#include "layers/LayerEngine.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/views/CollectionView.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/Window.h"
#include "print/SaveDestination.h"
#include "print/save/ShareImage.h"
#include "shell/CameraRollFolderView.h"
#include "shell/CameraRollView.h"
#include "shell/MainView.h"
#include "shell/Presenter.h"
#include "shell/SettingsView.h"
#include "shell/ShareDialog.h"
#include "shell/ViewController.h"
#include "widgets/MyButton.h"

using namespace halvane;
using namespace halvane::screentest;

namespace {

// Screenshots go to the folder named by HALVANE_GRAB_DIR when it is set, and otherwise to a folder
// under the system temp directory. mkpath creates any missing parent folders and succeeds when the
// folder already exists, so every grab can call this without checking first.
QString grabFolder() {
    const QString dir = qEnvironmentVariableIsSet("HALVANE_GRAB_DIR") ? qEnvironmentVariable("HALVANE_GRAB_DIR")
                                                                      : QDir::temp().filePath("halvane-compose-grabs");
    QDir().mkpath(dir);
    return dir;
}

// The window with its root controller; the camera is the virtual one.
struct Root {
    // Animations advance only when run() moves this clock, so each test decides how much animated
    // time passes and nothing depends on wall-clock speed.
    ManualAnimationClock clock;
    Window window;
    // Kept by pointer so that the destructor can close the controller's question box and share
    // dialog and then reset the controller while the window and clock still exist.
    std::unique_ptr<ViewController> root;

    // With mainScreen false, the start screen is a bare View, so the only screens of note are the
    // camera or darkroom that a test opens itself. With true, it is the MainView with its grid.
    // The camera factory forces the virtual camera, so snapStillImage works without hardware.
    // After show, 1.5 s of animated time lets the first screen settle before any check.
    explicit Root(bool mainScreen = false) {
        StartScreens screens;
        if (!mainScreen)
            screens.startScreen = [](StartScreens::Kind, const QRectF& bounds) { return std::make_unique<View>(bounds); };
        else
            screens.startScreen = [](StartScreens::Kind, const QRectF& bounds) -> std::unique_ptr<View> {
                return std::make_unique<MainView>(bounds);
            };
        // Each call builds a fresh controller, so every camera a test presents starts from the
        // same options.
        screens.camera = []() -> std::unique_ptr<PresentedController> {
            CameraViewController::Options options;
            options.forceVirtualCamera = true;
            return std::make_unique<CameraViewController>(std::move(options));
        };
        root = std::make_unique<ViewController>(window, std::move(screens));
        window.show();
        run(1.5);
    }
    // The question box and share dialog are windows of their own. They are closed before the
    // controller goes, so neither outlives the controller that made it.
    ~Root() {
        if (QMessageBox* box = root->questionBox()) box->close();
        if (ShareDialog* dialog = root->shareDialog()) dialog->close();
        root.reset();
    }
    // Steps in frames of 1/30 s: each frame advances the clock, then handles events for 2 ms.
    // run(1.0) gives about 30 frames. Rounding in the running sum of t can add one more frame.
    void run(double seconds) {
        for (double t = 0; t < seconds; t += 1.0 / 30) {
            clock.advance(1.0 / 30);
            pumpFor(0.002);
        }
    }
    // Depth-first search with an explicit stack, starting at the window's root view. It returns
    // the first view that qobject_cast accepts as T, or null when there is none. Children are
    // popped from the back, so later subviews are searched before earlier ones.
    template <class T>
    T* find() const {
        std::vector<View*> todo{window.rootView()};
        while (!todo.empty()) {
            View* v = todo.back();
            todo.pop_back();
            if (auto* t = qobject_cast<T*>(v)) return t;
            for (View* c : v->subviews()) todo.push_back(c);
        }
        return nullptr;
    }
    // Press and release, as the keyboard sends them.
    void key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // sendEvent delivers both events synchronously, so the key has been handled when this
        // returns and the next check can follow at once.
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(&window, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods);
        QApplication::sendEvent(&window, &release);
    }
    // A box that exists but is hidden counts as none, so a question that was already answered
    // cannot satisfy a later check.
    QMessageBox* shownQuestion() const {
        QMessageBox* box = root->questionBox();
        return box && box->isVisible() ? box : nullptr;
    }
    // Presses the question box's button that answers so.
    bool answer(int answer) {
        QMessageBox* box = shownQuestion();
        if (!box) return false;
        for (QAbstractButton* b : box->buttons())
            if (b->property("answer").toInt() == answer) {
                b->click();
                pumpFor(0.01);
                return true;
            }
        return false;
    }
    // QVERIFY fails the current test when the PNG cannot be written.
    void grab(const QString& name) { QVERIFY(window.savePng(QDir(grabFolder()).filePath(name + ".png"))); }
    void grabQuestion(const QString& name) {
        // The box is a window of its own over the screen: both, side by side.
        QImage screen = window.grabImage(1.0);
        QImage box = shownQuestion() ? shownQuestion()->grab().toImage() : QImage();
        QImage both(screen.width() + box.width(), std::max(screen.height(), box.height()), QImage::Format_ARGB32);
        both.fill(Qt::darkGray);
        QPainter p(&both);
        p.drawImage(0, 0, screen);
        if (!box.isNull()) p.drawImage(screen.width(), 0, box);
        // Painting is ended before the save so the image holds every drawn pixel.
        p.end();
        QVERIFY(both.save(QDir(grabFolder()).filePath(name + ".png")));
    }
};

// A null darkroom or image view gives false, so a pumpUntil waiting on this keeps waiting. A
// missing renderer counts as not busy.
bool rendersIdle(DarkroomView* darkroom) {
    const auto& renderer = LayerEngine::getInstance().getRenderer();
    return darkroom && darkroom->imageView() && !darkroom->imageView()->isBusy() && !(renderer && renderer->isBusy());
}

// A darkroom over the root with the photograph file, as a drop opens one.
DarkroomView* openFile(Root& r, const std::string& path) {
    DarkroomView* opened = nullptr;
    bool done = false;
    // openPhotoFile reports the new darkroom through this callback, and done marks that it came.
    // The lambda captures locals by reference, and they stay alive because both waits below finish
    // before the function returns.
    DarkroomView::openPhotoFile(r.window.rootView(), path, [&](DarkroomView* d, const std::string&) {
        opened = d;
        done = true;
    });
    // If the callback never comes within pumpUntil's limit, the result is null and the caller's
    // QVERIFY fails.
    if (!pumpUntil([&] { return done; })) return nullptr;
    // 0.6 s of animation lets the darkroom come in. Then the wait covers the full-size load and
    // any render still running.
    r.run(0.6);
    pumpUntil([&] { return opened && !opened->isLoadingFullSize() && rendersIdle(opened); });
    return opened;
}

// The point is the center of v's bounds, converted out of v's own coordinates before tapAt uses it
// on the window.
void tapView(Root& r, View* v) { tapAt(r.window, v->convertPointTo(v->bounds().center(), nullptr)); }

// A layer the user made: the exposure slider moved and kept.
void addExposure(Root& r, DarkroomView* darkroom) {
    DarkroomToolbarView* host = darkroom->toolbar();
    // The tools button takes the bar down again when it is up.
    if (host->currentToolbar() != DarkroomToolbarView::Bar::Tools) {
        tapView(r, host->toolsButton());
        r.run(0.5);
    }
    // The exposure button opens its slider. Shift+Right moves it one larger step and Return keeps
    // the value, which leaves a new layer, so hasUnsavedWork becomes true.
    tapView(r, host->toolsToolbar()->buttonForLayerType(kLayerExposure));
    r.run(0.5);
    r.key(Qt::Key_Right, Qt::ShiftModifier);
    r.key(Qt::Key_Return);
    r.run(0.5);
}

void dropFile(Window& window, const std::string& path) {
    // The mime data lives on the stack through both events, which point at it.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QWidget* vp = window.viewport();
    // The enter event comes first, as with a real drag, and then the drop, both at window point
    // (200, 300) on the viewport. Each event starts unaccepted, so only the receiver's own
    // handling can accept it.
    QDragEnterEvent enter(QPoint(200, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    QApplication::sendEvent(vp, &enter);
    QDropEvent drop(QPointF(200, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QApplication::sendEvent(vp, &drop);
}

} // namespace

// QtTest calls initTestCase once, then init and cleanup around each test slot.
class ComposeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Program services and the screen model are set once and shared by all tests.
        installProgramServices();
        Util::setScreenModel(ScreenModel());
    }
    void init() {
        // Each test gets a fresh temporary home, and the photo library points at its library root,
        // so files saved or counted by one test never appear in another.
        home_ = std::make_unique<TempHome>();
        PhotoLibrary::shared().setRoot(home_->libraryRoot());
        Settings::getInstance().saveCameraImageDirectly(false);
        Settings::getInstance().setUserWantsToSaveImagesWithJpeg(false);
        // The renderer is created only when it is missing, so all tests share one renderer.
        if (!LayerEngine::getInstance().getRenderer()) LayerEngine::getInstance().setRenderer(DarkroomRenderer::create());
    }
    void cleanup() {
        // Layers are cleared and the renderer is waited on until idle. A render started in one
        // test then cannot finish during the next test or write into a home that has been deleted.
        LayerEngine::getInstance().resetEverything();
        pumpUntil([] {
            auto renderer = LayerEngine::getInstance().getRenderer();
            return !renderer || !renderer->isBusy();
        });
        pumpFor(0.05);
        home_.reset();
    }

    void aQuestionAndAShareWhileTheCameraIsUpAreShown();
    void theDarkroomOverTheCameraAsksOnBackAndLeaves_data();
    void theDarkroomOverTheCameraAsksOnBackAndLeaves();
    void closingTheWindowAsksWithUnsavedWorkAndNotAfterASave_data();
    void closingTheWindowAsksWithUnsavedWorkAndNotAfterASave();
    void darkroomEdgePaths_data();
    void darkroomEdgePaths();
    void aKeyGoesToTheFrontMostScreen_data();
    void aKeyGoesToTheFrontMostScreen();
    void theDarkroomHoldsTheLayerEngineForItsStay();
    void theKeyboardReachesTheDarkroomsBars();
    void theKeyboardReachesTheArticles();
    void everyIconButtonHasATooltip();
    void aLongQuestionFitsTheWindowAndShowsAllItsText();
    void aRatioCropIsExactInPixels_data();
    void aRatioCropIsExactInPixels();
    void aOneToOneCropOfAWidePhotographDevelopsSquare();

private:
    // Owns one test's temporary directory; init creates it and cleanup resets it.
    std::unique_ptr<TempHome> home_;
};

void ComposeTest::aQuestionAndAShareWhileTheCameraIsUpAreShown() {
    Root r;
    r.root->showCamera();
    r.run(1.0);
    QVERIFY(r.root->presentedViewController());

    // Starts at -1, so the comparison with Popup::Ok proves that the callback ran.
    int answered = -1;
    QObject receiver;
    auto popup = Popup::create("The picture could not be taken. Please try again.", Popup::TypeOk,
                               WeakReceiver(&receiver), [&](int a) { answered = a; });
    // Posting through the notification center, rather than calling the controller, takes the path
    // that other code uses to ask a question while the camera is presented.
    NotificationCenter::defaultCenter().post(notification::showPopupAndReturnAnswer, popup);
    QMessageBox* box = r.shownQuestion();
    QVERIFY(box);
    QCOMPARE(box->text(), QString("The picture could not be taken. Please try again."));
    // It fits the window it stands over.
    QVERIFY(box->sizeHint().width() <= r.window.width());
    r.grabQuestion("question-over-camera");
    QVERIFY(r.answer(Popup::Ok));
    QCOMPARE(answered, int(Popup::Ok));

    const std::string shared = home_->path("shared.png");
    writePicture(shared, gradient(64, 48), false);
    // A share posted while the camera is up must still open the controller's share dialog for that
    // file path.
    NotificationCenter::defaultCenter().post(notification::shareSavedImage, SharedImage{nullptr, shared});
    QVERIFY(r.root->shareDialog());
    QVERIFY(r.root->shareDialog()->isVisible());
    QCOMPARE(r.root->shareDialog()->path(), QString::fromStdString(shared));
}

void ComposeTest::aLongQuestionFitsTheWindowAndShowsAllItsText() {
    Root r;
    r.run(0.5);
    // A long sentence and a file name with no place to wrap.
    const QString path = "/home/someone/Pictures/" + QString(160, QChar('x')) + ".jpg";
    const QString text = "The picture could not be saved because the folder it goes to is not there any more:\n" + path;
    QObject receiver;
    auto popup = Popup::create(text.toStdString(), Popup::TypeOk, WeakReceiver(&receiver), [](int) {});
    NotificationCenter::defaultCenter().post(notification::showPopupAndReturnAnswer, popup);
    QMessageBox* box = r.shownQuestion();
    QVERIFY(box);
    // The pump lets the box lay out before its widths are read.
    pumpFor(0.05);
    QVERIFY2(box->width() <= r.window.width(), qPrintable(QString::number(box->width())));
    // Nothing of the text is cut off: the label is as wide as its text needs at its height.
    auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    QVERIFY(label);
    QVERIFY(label->isVisible());
    // Measuring at the label's own width, with a height of 100000 as room to spare, gives the size
    // the text needs when wrapped at that width. If that size is wider or taller than the label,
    // part of the text would be cut off.
    const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 100000),
                                                            Qt::TextWordWrap, label->text());
    QVERIFY2(needed.width() <= label->width(), qPrintable(QString("%1 > %2").arg(needed.width()).arg(label->width())));
    QVERIFY2(needed.height() <= label->height(), qPrintable(QString("%1 > %2").arg(needed.height()).arg(label->height())));
    QVERIFY(label->geometry().right() <= box->width());
    r.grabQuestion("long-question");
    QVERIFY(r.answer(Popup::Ok));
}

void ComposeTest::theDarkroomOverTheCameraAsksOnBackAndLeaves_data() {
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Escape") << true;
    QTest::newRow("the back button") << false;
}

// The film is chosen through a notification before snapStillImage, so the darkroom opens with that
// film on the snapped image. The wait advances the clock each pass because the darkroom only
// appears through animation.
void ComposeTest::theDarkroomOverTheCameraAsksOnBackAndLeaves() {
    QFETCH(bool, byEscape);
    Root r;
    r.root->showCamera();
    r.run(1.6);
    auto* controller = dynamic_cast<CameraViewController*>(r.root->presentedViewController());
    QVERIFY(controller);
    NotificationCenter::defaultCenter().post(notification::filmSelectedToUseInCamera,
                                             FilmEngine::getInstance().getFilmWithId(3));
    CameraView* camera = controller->camera();
    camera->snapStillImage();
    QVERIFY(pumpUntil([&] {
        r.clock.advance(1.0 / 60);
        return camera->darkroomView() && camera->darkroomView()->getOriginalImage();
    }));
    r.run(0.8);
    DarkroomView* darkroom = camera->darkroomView();
    QVERIFY(LayerEngine::getInstance().getNumberOfLayers() >= 1);
    // Once the darkroom has the photo, it must hold the keys, ahead of the camera below it.
    QCOMPARE(r.window.keyResponder(), static_cast<View*>(darkroom));

    // A camera key (the grid) does not reach the camera under the darkroom.
    const bool gridBefore = camera->gridButton()->getSelected();
    // G would toggle the grid if the camera had the keys. An unchanged state shows that the key
    // stopped at the darkroom.
    r.key(Qt::Key_G);
    QCOMPARE(camera->gridButton()->getSelected(), gridBefore);

    if (byEscape)
        r.key(Qt::Key_Escape);
    else
        tapView(r, darkroom->backButton());
    QMessageBox* box = r.shownQuestion();
    QVERIFY(box);
    QCOMPARE(box->text(), QString::fromStdString(localized("Do you want to quit editing?")));
    r.grabQuestion(byEscape ? "darkroom-over-camera-escape" : "darkroom-over-camera-back");
    // No keeps the edit.
    QVERIFY(r.answer(Popup::No));
    r.run(0.5);
    QVERIFY(camera->darkroomView());
    // After No, a second Escape must ask again. Answering Yes removes the darkroom, drops every
    // layer, and gives the keys back to the camera.
    r.key(Qt::Key_Escape);
    QVERIFY(r.answer(Popup::Yes));
    r.run(0.6);
    QVERIFY(!camera->darkroomView());
    QCOMPARE(LayerEngine::getInstance().getNumberOfLayers(), 0);
    QCOMPARE(r.window.keyResponder(), static_cast<View*>(camera));
    r.grab("camera-after-darkroom");
}

void ComposeTest::closingTheWindowAsksWithUnsavedWorkAndNotAfterASave_data() {
    QTest::addColumn<bool>("byCtrlQ");
    QTest::newRow("the window manager's close") << false;
    QTest::newRow("Ctrl+Q") << true;
}

void ComposeTest::closingTheWindowAsksWithUnsavedWorkAndNotAfterASave() {
    QFETCH(bool, byCtrlQ);
    Root r;
    const std::string path = home_->path("photo.png");
    writePicture(path, gradient(600, 400), false);
    DarkroomView* darkroom = openFile(r, path);
    QVERIFY(darkroom);
    // Both ways of closing must lead to the same question, so the steps below run once for each
    // data row.
    auto close = [&] {
        if (byCtrlQ)
            r.key(Qt::Key_Q, Qt::ControlModifier);
        else
            r.window.close();
        // Closing and its question are handled within this short pump.
        pumpFor(0.01);
    };

    // Nothing edited: it closes at once.
    QVERIFY(!darkroom->hasUnsavedWork());
    close();
    QVERIFY(!r.window.isVisible());
    QVERIFY(!r.shownQuestion());
    // The Window object survives a close, so showing it again brings back the same darkroom for
    // the next step.
    r.window.show();

    addExposure(r, darkroom);
    QVERIFY(darkroom->hasUnsavedWork());
    close();
    // With unsaved work, the close is refused and the window stays visible while the question is
    // up.
    QVERIFY(r.window.isVisible());
    QMessageBox* box = r.shownQuestion();
    QVERIFY(box);
    QCOMPARE(box->text(), QString::fromStdString(localized("Do you want to quit editing?")));
    QVERIFY(r.answer(Popup::No));
    QVERIFY(r.window.isVisible());

    // Saved: neither closing nor Back asks.
    darkroom->saveImageToDestination(kSaveCopy);
    // The clock advances 0.1 s each pass, since saving moves along with animation. The larger
    // limit passed to pumpUntil gives the save more time than the default.
    QVERIFY(pumpUntil([&] {
        r.clock.advance(0.1);
        return !darkroom->isSaving();
    }, 60));
    QVERIFY(darkroom->lastSaveError().empty());
    QVERIFY(!darkroom->hasUnsavedWork());
    // The saved card goes with Escape.
    r.key(Qt::Key_Escape);
    r.run(1.0);
    close();
    QVERIFY(!r.window.isVisible());
    QVERIFY(!r.shownQuestion());
    r.window.show();

    // An edit after the save is unsaved again; Yes closes.
    addExposure(r, darkroom);
    QVERIFY(darkroom->hasUnsavedWork());
    close();
    QVERIFY(r.window.isVisible());
    // Yes both answers the question and finishes the close that was held back.
    QVERIFY(r.answer(Popup::Yes));
    QVERIFY(!r.window.isVisible());
}

void ComposeTest::darkroomEdgePaths_data() {
    // Each row's string selects a branch in darkroomEdgePaths.
    QTest::addColumn<QString>("path");
    QTest::newRow("a drop over a library photo: the chooser offers no Modify") << "drop-then-export";
    QTest::newRow("Ctrl+S with the crop tool open") << "ctrl-s-crop";
    QTest::newRow("Ctrl+S with a slider open") << "ctrl-s-slider";
    QTest::newRow("Export with a texture slider open") << "export-texture-slider";
    QTest::newRow("Ctrl+S with the film controls open") << "ctrl-s-film-controls";
    QTest::newRow("a drop with the crop tool open, after Yes") << "drop-over-crop";
}

void ComposeTest::darkroomEdgePaths() {
    QFETCH(QString, path);
    Root r;
    View* root = r.window.rootView();
    DarkroomView* darkroom = nullptr;
    // The dropped file is 500 wide, while the other photographs are 400 and 800 wide, so a width
    // of 500 shows that the drop replaced the photograph.
    const std::string dropped = home_->path("dropped.png");
    writePicture(dropped, gradient(500, 300), false);

    // This row builds its own darkroom over a library asset and returns early. All other rows open
    // a file, put one setting up, and then either drop a file or ask to save.
    if (path == "drop-then-export") {
        // A library photo: the chooser offers Modify.
        writePicture(home_->libraryRoot() + "/library.png", gradient(400, 300), false);
        // fetchAsset must find the file just written into the library root.
        auto asset = home_->library().fetchAsset("library.png");
        QVERIFY(asset);
        darkroom = root->addSubview(std::make_unique<DarkroomView>(root->bounds()));
        darkroom->setPhotoLibrary(home_->sharedLibrary());
        darkroom->addImageToDarkroom(gradient(400, 300), asset);
        darkroom->showImage();
        QVERIFY(pumpUntil([&] {
            r.clock.advance(0.05);
            return !darkroom->isLoadingFullSize() && rendersIdle(darkroom);
        }));
        r.key(Qt::Key_S, Qt::ControlModifier);
        r.run(0.5);
        // For a library photograph, the save chooser offers a Modify button.
        QVERIFY(darkroom->toolbar()->saveToolbar()->modifyButton());
        r.key(Qt::Key_Escape);
        r.run(0.5);
        QCOMPARE(darkroom->toolbar()->openSetting(), DarkroomToolbarView::Setting::None);
        dropFile(r.window, dropped);
        // A cleared asset and a 500-wide original show that the darkroom now holds the dropped
        // file rather than the library photograph.
        QVERIFY(pumpUntil([&] {
            r.clock.advance(0.05);
            return !darkroom->asset() && darkroom->getOriginalImage() && darkroom->getOriginalImage()->width() == 500;
        }));
        r.run(0.5);
        r.key(Qt::Key_S, Qt::ControlModifier);
        r.run(0.5);
        QVERIFY(darkroom->toolbar()->saveToolbar());
        // After the drop, the photograph is a plain file, so the chooser must no longer offer
        // Modify.
        QVERIFY(!darkroom->toolbar()->saveToolbar()->modifyButton());
        r.grab("chooser-after-drop");
        return;
    }

    const std::string photo = home_->path("photo.png");
    writePicture(photo, gradient(800, 600), false);
    darkroom = openFile(r, photo);
    QVERIFY(darkroom);
    DarkroomToolbarView* host = darkroom->toolbar();
    // Only the darkroom's direct subviews are searched. The result is null once the crop tool has
    // closed.
    auto overlay = [&]() -> CropManagerView* {
        for (View* v : darkroom->subviews())
            if (auto* o = qobject_cast<CropManagerView*>(v)) return o;
        return nullptr;
    };

    if (path == "ctrl-s-crop" || path == "drop-over-crop") {
        tapView(r, host->toolsButton());
        r.run(0.5);
        tapView(r, host->toolsToolbar()->buttonForLayerType(kLayerCrop));
        r.run(1.0);
        QVERIFY(overlay());
        QCOMPARE(host->openSetting(), DarkroomToolbarView::Setting::Crop);
    } else if (path == "ctrl-s-slider") {
        tapView(r, host->toolsButton());
        r.run(0.5);
        tapView(r, host->toolsToolbar()->buttonForLayerType(kLayerContrast));
        r.run(0.5);
        QCOMPARE(host->openSetting(), DarkroomToolbarView::Setting::Adjustment);
    } else if (path == "export-texture-slider") {
        // Tag 1 selects a texture in the light-leak strip. Its controls button exists only once a
        // texture is chosen, and it opens the texture's slider.
        host->lightLeakButtonPressed();
        r.run(0.5);
        TexturePickerToolbar* strip = host->lightLeakToolbar();
        strip->entryWithTag(1)->activate();
        r.run(0.5);
        QVERIFY(strip->controlsButton());
        strip->controlsButton()->activate();
        r.run(0.5);
        QCOMPARE(host->openSetting(), DarkroomToolbarView::Setting::LightLeak);
    } else if (path == "ctrl-s-film-controls") {
        host->showFilmControls();
        r.run(0.5);
        QCOMPARE(host->openSetting(), DarkroomToolbarView::Setting::FilmControls);
    }

    // A drop with the crop tool open asks before replacing the photograph. After Yes, the crop
    // overlay, the open setting and the working layer must all be gone.
    if (path == "drop-over-crop") {
        dropFile(r.window, dropped);
        QVERIFY(r.shownQuestion());
        QVERIFY(r.answer(Popup::Yes));
        QVERIFY(pumpUntil([&] {
            r.clock.advance(0.05);
            return darkroom->getOriginalImage() && darkroom->getOriginalImage()->width() == 500 && rendersIdle(darkroom);
        }));
        r.run(0.6);
        QVERIFY(!overlay());
        QCOMPARE(host->openSetting(), DarkroomToolbarView::Setting::None);
        QVERIFY(!LayerEngine::getInstance().getCurrentWorkingLayer());
        // The new photograph's keys work: Back leaves without a question.
        QCOMPARE(r.window.keyResponder(), static_cast<View*>(darkroom));
        r.grab("drop-over-crop");
        return;
    }

    // The texture row uses the export button and the other rows use Ctrl+S. Both must close the
    // open setting before opening the Save chooser.
    if (path == "export-texture-slider")
        tapView(r, darkroom->exportButton());
    else
        r.key(Qt::Key_S, Qt::ControlModifier);
    r.run(0.6);
    // The setting closed as its cancel would; the chooser is up over a clear screen.
    QVERIFY(!overlay());
    QCOMPARE(host->openSetting(), DarkroomToolbarView::Setting::Save);
    QVERIFY(darkroom->blurredView());
    // The chooser counts as on screen when its center's y is less than the bar host's height.
    QVERIFY(host->saveToolbar()->center().y() < host->height());
    QCOMPARE(r.window.keyResponder(), static_cast<View*>(darkroom));
    r.grab("chooser-over-" + path);
    // Escape closes the chooser and leaves a consistent bar with nothing open.
    r.key(Qt::Key_Escape);
    r.run(0.6);
    QCOMPARE(host->openSetting(), DarkroomToolbarView::Setting::None);
    QVERIFY(!darkroom->blurredView());
    // After Escape, the current bar must have a view and stand within the host in the same way, so
    // the bar is not left empty.
    QVERIFY(host->viewForBar(host->currentToolbar()));
    QVERIFY(host->viewForBar(host->currentToolbar())->center().y() < host->height());
    // A slider's edit was cancelled (a texture's picker keeps the chosen texture).
    if (path != "export-texture-slider") QVERIFY(!LayerEngine::getInstance().getCurrentWorkingLayer());
    r.grab("after-chooser-" + path);
}

void ComposeTest::aKeyGoesToTheFrontMostScreen_data() {
    QTest::addColumn<QString>("stack");
    QTest::newRow("album list over the grid") << "albums";
    QTest::newRow("settings over the main screen") << "settings";
}

void ComposeTest::aKeyGoesToTheFrontMostScreen() {
    QFETCH(QString, stack);
    // The pictures are written before the root exists, so the grid finds them when it first loads
    // the library.
    for (int i = 0; i < 3; ++i)
        writePicture(home_->libraryRoot() + "/p" + std::to_string(i) + ".png", gradient(120, 90), false);
    Root r(true);
    auto* main = r.find<MainView>();
    QVERIFY(main);
    CameraRollView* grid = main->cameraRollView();
    QVERIFY(grid);
    // The failure message prints how many items the grid holds.
    QVERIFY2(pumpUntil([&] {
        r.clock.advance(0.05);
        return grid->numberOfItems(*grid->negativeCollectionView()) >= 3;
    }), qPrintable(QString::number(grid->numberOfItems(*grid->negativeCollectionView()))));
    QCOMPARE(r.window.keyResponder(), static_cast<View*>(grid));

    if (stack == "albums") {
        main->folderButtonPressed();
        r.run(0.5);
        CameraRollFolderView* list = main->cameraRollFolderView();
        QVERIFY(list);
        QVERIFY(pumpUntil([&] { return !list->isListing(); }));
        QCOMPARE(r.window.keyResponder(), static_cast<View*>(list));
        // The first Down in the album list highlights row 0. The grid's focus stays at -1, where
        // nothing is focused.
        r.key(Qt::Key_Down);
        QCOMPARE(list->highlightedRow(), 0);
        // The grid under the list keeps still.
        QCOMPARE(grid->focusedIndex(), -1);
        r.grab("keys-album-list");
        r.key(Qt::Key_Escape);
        r.run(0.6);
        QVERIFY(!main->cameraRollFolderView());
    } else {
        main->showSettings();
        r.run(0.6);
        auto* settings = r.find<SettingsView>();
        QVERIFY(settings);
        QCOMPARE(r.window.keyResponder(), static_cast<View*>(settings));
        r.key(Qt::Key_Down);
        QCOMPARE(grid->focusedIndex(), -1);
        r.grab("keys-settings");
        r.key(Qt::Key_Escape);
        // Settings leave with a longer animation, hence a full second before the check.
        r.run(1.0);
        QVERIFY(!r.find<SettingsView>());
        QVERIFY(r.find<MainView>());
    }
    // With nothing over it the grid has the keys again.
    QCOMPARE(r.window.keyResponder(), static_cast<View*>(grid));
    // Right moves the grid's focus from -1 onto an item, which shows that the grid has the keys
    // again.
    r.key(Qt::Key_Right);
    QVERIFY(grid->focusedIndex() >= 0);
}

// Removing the darkroom from its superview must drop every layer, so the layer engine's content
// lasts only while the darkroom does.
void ComposeTest::theDarkroomHoldsTheLayerEngineForItsStay() {
    Root r;
    const std::string path = home_->path("photo.png");
    writePicture(path, gradient(600, 400), false);
    DarkroomView* darkroom = openFile(r, path);
    QVERIFY(darkroom);
    addExposure(r, darkroom);
    QVERIFY(LayerEngine::getInstance().getNumberOfLayers() > 0);
    QVERIFY(LayerEngine::getInstance().getRenderer());
    darkroom->removeFromSuperview();
    QCOMPARE(LayerEngine::getInstance().getNumberOfLayers(), 0);
}

void ComposeTest::theKeyboardReachesTheDarkroomsBars() {
    Root r;
    const std::string path = home_->path("photo.png");
    writePicture(path, gradient(600, 400), false);
    DarkroomView* darkroom = openFile(r, path);
    QVERIFY(darkroom);
    DarkroomToolbarView* host = darkroom->toolbar();
    // Tab marks the main bar's first button; the arrows move along it.
    r.key(Qt::Key_Tab);
    QCOMPARE(host->keyFocusButton(), host->filmButton());
    QVERIFY(host->keyRing() && !host->keyRing()->isHidden());
    r.key(Qt::Key_Right);
    QCOMPARE(host->keyFocusButton(), host->toolsButton());
    // Enter presses it: the tools bar comes up.
    r.key(Qt::Key_Return);
    r.run(0.5);
    QCOMPARE(host->currentToolbar(), DarkroomToolbarView::Bar::Tools);
    // Tab goes over to the tools; Enter on the second opens its slider.
    r.key(Qt::Key_Tab);
    MyButton* first = host->keyFocusButton();
    QVERIFY(first && first->isDescendantOf(host->toolsToolbar()));
    r.key(Qt::Key_Right);
    MyButton* second = host->keyFocusButton();
    QVERIFY(second && second != first);
    r.grab("keys-darkroom-tools");
    r.key(Qt::Key_Return);
    r.run(0.5);
    QCOMPARE(host->openSetting(), DarkroomToolbarView::Setting::Adjustment);
    // Any of three states is accepted here: the ring hidden, no focused button, or the darkroom
    // holding the keys. In each of them the arrows go to the slider that just opened.
    QVERIFY(host->keyRing()->isHidden() || !host->keyFocusButton() || r.window.keyResponder() == darkroom);
    // The slider takes the arrows (Shift for larger steps), Escape is its cancel.
    const int layers = LayerEngine::getInstance().getNumberOfLayers();
    r.key(Qt::Key_Right, Qt::ShiftModifier);
    r.key(Qt::Key_Escape);
    r.run(0.5);
    QCOMPARE(host->openSetting(), DarkroomToolbarView::Setting::None);
    // Escape cancels the slider, so the layer count must not grow past its value before the slider
    // moved.
    QVERIFY(LayerEngine::getInstance().getNumberOfLayers() <= layers);
    // Escape puts the ring away before it leaves.
    r.key(Qt::Key_Tab);
    QVERIFY(!host->keyRing()->isHidden());
    // With the ring shown, Escape only hides the ring.
    r.key(Qt::Key_Escape);
    QVERIFY(host->keyRing()->isHidden());
}

void ComposeTest::theKeyboardReachesTheArticles() {
    Root r;
    // The shipped articles in a store of the test's own; nothing is fetched.
    struct NoNetwork : ImmediateUrlFetcher {
        // Every fetch returns an empty result, so only the articles included with the program can
        // load.
        FetchResult fetch(const FetchRequest&) override { return {}; }
    };
    EditorialManager::Options options;
    options.fetcher = std::make_shared<NoNetwork>();
    options.cache = std::make_shared<UrlResponseCache>("");
    std::shared_ptr<EditorialManager> manager = EditorialManager::create(options);
    manager->loadIncludedEditorialFromApp();
    // The list is built only after every article is prepared, so its contents are complete from
    // the start.
    QVERIFY(pumpUntil([&] { return manager->pendingPreparations() == 0; }));
    auto* list = r.window.rootView()->addSubview(
        std::make_unique<EditorialSelectorView>(r.window.rootView()->bounds(), manager.get()));
    r.run(0.2);
    // Two articles are needed, because the focus moves to index 1 below.
    if (list->editorialArray().size() < 2) QSKIP("the shipped articles are not in this build");
    QCOMPARE(r.window.keyResponder(), static_cast<View*>(list));
    // The first Down focuses index 0 and the second focuses index 1.
    r.key(Qt::Key_Down);
    QCOMPARE(list->focusedIndex(), 0);
    r.key(Qt::Key_Down);
    QCOMPARE(list->focusedIndex(), 1);
    r.run(0.5);
    r.grab("keys-articles");
    const double before = list->editorialCollectionView()->contentOffset().y();
    // PageDown must scroll the list's content down, and Home must bring it back to an offset of
    // exactly 0.
    r.key(Qt::Key_PageDown);
    r.run(0.6);
    QVERIFY(list->editorialCollectionView()->contentOffset().y() > before);
    r.key(Qt::Key_Home);
    r.run(0.6);
    QCOMPARE(list->editorialCollectionView()->contentOffset().y(), 0.0);
    // Return opens the focused article, which takes the keys. Escape closes it again.
    r.key(Qt::Key_Return);
    r.run(0.5);
    QVERIFY(list->openEditorialView());
    QCOMPARE(r.window.keyResponder(), static_cast<View*>(list->openEditorialView()));
    r.key(Qt::Key_Escape);
    r.run(1.0);
    QVERIFY(!list->openEditorialView());
}

void ComposeTest::everyIconButtonHasATooltip() {
    for (int i = 0; i < 2; ++i)
        writePicture(home_->libraryRoot() + "/p" + std::to_string(i) + ".png", gradient(120, 90), false);
    // A button counts as an icon button when it has a normal image name. A hidden button is
    // skipped, and every other icon button without a tooltip is listed by its image name.
    auto iconButtonsWithoutTip = [](View* top) {
        QStringList missing;
        std::vector<View*> todo {top};
        while (!todo.empty()) {
            View* v = todo.back();
            todo.pop_back();
            if (auto* b = qobject_cast<MyButton*>(v); b && !b->getNormalImageName().empty() && !b->isHidden() &&
                                                      b->toolTip().isEmpty())
                missing << QString::fromStdString(b->getNormalImageName());
            for (View* c : v->subviews()) todo.push_back(c);
        }
        return missing;
    };
    {
        Root r(true);
        {
            const QStringList missing = iconButtonsWithoutTip(r.window.rootView());
            QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
        }
    }
    {
        Root r;
        const std::string path = home_->path("photo.png");
        writePicture(path, gradient(600, 400), false);
        DarkroomView* darkroom = openFile(r, path);
        QVERIFY(darkroom);
        // Every bar of the darkroom made once.
        DarkroomToolbarView* host = darkroom->toolbar();
        // Each bar's opening method is called through a member pointer, so every bar is built once
        // and its buttons are in the view tree for the check.
        for (auto open : {&DarkroomToolbarView::toolsButtonPressed, &DarkroomToolbarView::filmButtonPressed,
                          &DarkroomToolbarView::lightLeakButtonPressed, &DarkroomToolbarView::dustButtonPressed,
                          &DarkroomToolbarView::bokehButtonPressed}) {
            (host->*open)();
            r.run(0.4);
        }
        // The slider and the export chooser are opened last, so their buttons are checked as well.
        host->showToolbarsliderForCurrentLayer();
        r.run(0.4);
        darkroom->exportButtonPressed();
        r.run(0.4);
        {
            const QStringList missing = iconButtonsWithoutTip(r.window.rootView());
            QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
        }
    }
    {
        Root r;
        r.root->showCamera();
        r.run(1.0);
        {
            const QStringList missing = iconButtonsWithoutTip(r.window.rootView());
            QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
        }
        // The dark back icon must share its tooltip with the plain back icon.
        QCOMPARE(ButtonToolTips::forImage("toolbar_back_dark"), ButtonToolTips::forImage("toolbar_back"));
    }
}

void ComposeTest::aRatioCropIsExactInPixels_data() {
    QTest::addColumn<int>("type");
    // Types from 2 up to typeCount - 1 each get a row, named by the type's text and number.
    for (int type = 2; type < CropToolbar::typeCount; ++type)
        QTest::newRow(qPrintable(CropToolbar::getTextForCropType(type) + QString(" (%1)").arg(type))) << type;
}

void ComposeTest::aRatioCropIsExactInPixels() {
    QFETCH(int, type);
    const double ratio = CropToolbar::ratioForCropType(type);
    // A rectangle the screen's points rounded: a few pixels off the ratio.
    for (const QSize photo : {QSize(2560, 1600), QSize(1600, 2560), QSize(4032, 3024), QSize(1001, 999)}) {
        const double W = photo.width(), H = photo.height();
        CropRect rounded;
        if (ratio < W / H) {
            rounded.width = std::min(1.0, (ratio * H - 5) / W);
            rounded.height = 1.0;
            rounded.x = (1.0 - rounded.width) / 2;
        } else {
            rounded.width = 1.0;
            rounded.height = std::min(1.0, (W / ratio - 5) / H);
            rounded.y = (1.0 - rounded.height) / 2;
        }
        // exactRatio must pull the rounded crop back to the exact ratio in pixels. The tolerance
        // of max(1, ratio) allows for one pixel of height multiplied by the ratio. The rectangle
        // must also stay inside the photograph.
        const CropRect exact = DarkroomCropLayer::exactRatio(rounded, ratio, photo.width(), photo.height());
        const CIRect px = DarkroomCropLayer::getConvertedRectToAdjustToCICropFilter(exact, CIRect::make(0, 0, W, H));
        QVERIFY2(std::abs(px.width - px.height * ratio) <= std::max(1.0, ratio),
                 qPrintable(QString("%1x%2 on %3x%4").arg(px.width).arg(px.height).arg(W).arg(H)));
        QVERIFY(px.x >= 0 && px.y >= 0 && px.x + px.width <= W && px.y + px.height <= H);
    }
}

void ComposeTest::aOneToOneCropOfAWidePhotographDevelopsSquare() {
    Root r;
    View* root = r.window.rootView();
    auto* darkroom = root->addSubview(std::make_unique<DarkroomView>(root->bounds()));
    darkroom->setPhotoLibrary(home_->sharedLibrary());
    // std::nullopt opens the picture without a library asset.
    darkroom->addImageToDarkroom(gradient(2560, 1600), std::nullopt);
    darkroom->showImage();
    QVERIFY(pumpUntil([&] {
        r.clock.advance(0.05);
        return rendersIdle(darkroom);
    }));
    DarkroomToolbarView* host = darkroom->toolbar();
    tapView(r, host->toolsButton());
    r.run(0.5);
    tapView(r, host->toolsToolbar()->buttonForLayerType(kLayerCrop));
    r.run(1.0);
    // Crop type 2 is posted as the crop tool would post it, and Return keeps the crop.
    NotificationCenter::defaultCenter().post(notification::changeCropSize, 2);
    r.run(1.0);
    r.key(Qt::Key_Return);
    r.run(1.0);
    // The crop is expected to be the only layer, at position 0.
    auto crop = std::dynamic_pointer_cast<DarkroomCropLayer>(LayerEngine::getInstance().getLayerAtPosition(0));
    QVERIFY(crop);
    QCOMPARE(crop->getCropType(), 2);
    const CIRect px = DarkroomCropLayer::getConvertedRectToAdjustToCICropFilter(crop->getCropProcRect(),
                                                                                CIRect::make(0, 0, 2560, 1600));
    // On a 2560x1600 photograph, the crop must be exactly 1600 by 1600 pixels.
    QVERIFY2(px.width == 1600.0 && px.height == 1600.0, qPrintable(QString("%1 x %2").arg(px.width).arg(px.height)));
    // Developed at full resolution: square.
    darkroom->saveImageToDestination(kSaveCopy);
    QVERIFY(pumpUntil([&] {
        r.clock.advance(0.1);
        return !darkroom->isSaving();
    }, 120));
    QVERIFY(darkroom->lastSaveError().empty());
    // The fresh home per test means the Halvane folder holds only this save. One file of 1600x1600
    // shows that development at full resolution kept the square.
    const std::vector<std::string> saved = filesIn(home_->libraryRoot() + "/" + PhotoLibrary::kHalvaneFolder);
    QCOMPARE(saved.size(), size_t(1));
    const QImage picture(QString::fromStdString(home_->libraryRoot() + "/" + PhotoLibrary::kHalvaneFolder + "/" + saved[0]));
    QCOMPARE(picture.size(), QSize(1600, 1600));
}

QTEST_MAIN(ComposeTest)
#include "ComposeTest.moc"
