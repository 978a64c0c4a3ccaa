// Photographs named on the command line or dropped on the window open in the
// darkroom over the start screen; one that cannot be read is said plainly.
#include <QMimeData>
#include <QtTest>

#include "ShellTestSupport.h"
#include "darkroom/DarkroomView.h"
#include "platform/NotificationCenter.h"
#include "platform/image/ImageCodec.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/Window.h"
#include "shell/AppDelegate.h"
#include "foundation/NotificationNames.h"
#include "shell/ViewController.h"
#include "widgets/Popup.h"

using namespace halvane;

namespace {

// Fills each four-byte pixel with the same colour, writes the bitmap as a JPEG at quality 0.9 into
// the given folder and returns the full path. Callers pass this path on as a photo to open.
std::string writeJpeg(const QString& folder, const char* name) {
    auto bitmap = Bitmap::createUninitialized(320, 240);
    // Steps four bytes at a time, so the buffer is taken as four bytes per pixel. At 320 x 240
    // that is 76,800 pixels and 307,200 bytes.
    for (size_t i = 0; i < bitmap->byteCount(); i += 4) {
        bitmap->data()[i] = 180, bitmap->data()[i + 1] = 120, bitmap->data()[i + 2] = 60, bitmap->data()[i + 3] = 255;
    }
    const std::string path = (folder + "/" + name).toStdString();
    writeImageFile(*bitmap, path, ImageFormat::Jpeg, 0.9);
    return path;
}

// Posted question texts.
struct Questions {
    // The callback records text only when the notification's object holds a
    // std::shared_ptr<Popup>. A notification whose object holds any other type is ignored.
    Questions() {
        NotificationCenter::defaultCenter().addObserver(this, notification::showPopupAndReturnAnswer,
                                                        [this](const Notification& n) {
                                                            if (auto* p = std::any_cast<std::shared_ptr<Popup>>(&n.object))
                                                                texts.push_back((*p)->text());
                                                        });
    }
    // Unregisters on destruction, so the callback that captures this cannot run after the object
    // is gone.
    ~Questions() { NotificationCenter::defaultCenter().removeObserver(this); }
    std::vector<std::string> texts;
};

} // namespace

class OpenPhotoTest : public QObject {
    Q_OBJECT
private slots:
    // Each test gets a fresh test::InlineDispatch backend, and cleanup clears it again.
    void init() { Dispatch::setBackend(std::make_shared<test::InlineDispatch>()); }
    void cleanup() {
        // Empties the list of photos to open, so photos named in one test are not picked up by the
        // next test's ViewController.
        AppDelegate::setPhotosToOpen({});
        Dispatch::setBackend(nullptr);
    }

    // Both photos are named before the ViewController is built. The darkroom stays closed after 30
    // frames and is open by 150 frames in all.
    void aPhotoNamedAtStartOpensOnceTheLaunchIsOver() {
        test::IsolatedHome home;
        ManualAnimationClock clock;
        Window window;
        AppDelegate::setPhotosToOpen({writeJpeg(home.path(), "first.jpg"), writeJpeg(home.path(), "second.jpg")});
        ViewController root(window);
        // Straight after construction, the named photos have not been opened yet.
        QVERIFY(!root.hasOpenDarkroom());
        clock.advanceFrames(30);
        QVERIFY(!root.hasOpenDarkroom());
        clock.advanceFrames(120);
        QVERIFY(root.hasOpenDarkroom());
    }

    // After 150 frames the launch is over. A path with no file behind it then yields exactly one
    // popup and no darkroom.
    void anUnreadablePhotoIsSaidAndNothingOpens() {
        test::IsolatedHome home;
        ManualAnimationClock clock;
        Window window;
        // Built before the ViewController, so it is already listening when the popup is posted.
        Questions questions;
        ViewController root(window);
        clock.advanceFrames(150);
        root.openPhotoInDarkroom((home.path() + "/missing.jpg").toStdString());
        QVERIFY(!root.hasOpenDarkroom());
        QCOMPARE(questions.texts.size(), size_t(1));
        QVERIFY(questions.texts[0].find("could not be opened") != std::string::npos);
    }

    // The drag-enter must be accepted, or the drop that follows would not be delivered as one. The
    // darkroom is checked right after the drop without advancing the clock, so opening happens
    // within the drop itself.
    void aPhotoDroppedOnTheStartScreenOpensIt() {
        test::IsolatedHome home;
        ManualAnimationClock clock;
        Window window;
        ViewController root(window);
        clock.advanceFrames(150);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(writeJpeg(home.path(), "dropped.jpg")))});
        const QPoint at(100, 100);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.viewport(), &drop);
        QVERIFY(root.hasOpenDarkroom());
        // Lets 30 frames pass so the optional grab shows the darkroom after it has opened.
        clock.advanceFrames(30);
        // Looked at when HALVANE_GRAB_DIR names a folder.
        const QByteArray dir = qgetenv("HALVANE_GRAB_DIR");
        if (!dir.isEmpty()) window.savePng(QString::fromLocal8Bit(dir) + "/dropped_into_darkroom.png", 1.0);
    }
};

QTEST_MAIN(OpenPhotoTest)
#include "OpenPhotoTest.moc"
