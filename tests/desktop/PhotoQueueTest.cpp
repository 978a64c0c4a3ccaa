// Photographs opened together (from the file manager, or handed over by a
// later start) go through the darkroom one after another; the ones that cannot
// be read are skipped and said once.
#include <QFile>
#include <QtTest>

#include "DesktopTestSupport.h"
#include "darkroom/DarkroomView.h"
#include "darkroom/SavedPopupView.h"
#include "platform/Dispatch.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/Window.h"
#include "shell/AppDelegate.h"
#include "shell/DesktopState.h"
#include "shell/PhotoOpenQueue.h"
#include "shell/ViewController.h"

using namespace halvane;

namespace {

// The launch transition is over after this many frames.
constexpr int kLaunchFrames = 150;

// The size of the picture in the queue's current darkroom, or an empty QSize when none is open or
// it holds no image, so a comparison fails instead of dereferencing null.
QSize openedSize(const ViewController& root) {
    DarkroomView* darkroom = root.photoQueue().currentDarkroom();
    if (!darkroom || !darkroom->getOriginalImage()) return {};
    return QSize(darkroom->getOriginalImage()->width(), darkroom->getOriginalImage()->height());
}

// The front of the recent list, newest first, or an empty string when nothing is remembered.
QString newestRecent() {
    const QStringList recent = DesktopState::recentPhotos();
    return recent.isEmpty() ? QString() : recent.front();
}

} // namespace

class PhotoQueueTest : public QObject {
    Q_OBJECT
private slots:
    // Work posted to the main or background queues runs at once inside the call, so loading a
    // picture finishes before openPhotos returns; tasks posted for later never run.
    void init() { Dispatch::setBackend(std::make_shared<test::InlineQueues>()); }
    void cleanup() {
        // Clears the photographs handed over at launch so one test's list cannot reach the next
        // test's ViewController.
        AppDelegate::setPhotosToOpen({});
        Dispatch::setBackend(nullptr);
    }

    void photographsOpenOneAfterAnotherAsEachDarkroomIsLeft() {
        test::DesktopHome home;
        test::PostedQuestions questions;
        ManualAnimationClock clock;
        Window window;
        const std::string first = test::writeJpeg(home.path(), "first.jpg", 320, 240);
        const std::string second = test::writeJpeg(home.path(), "second.jpg", 200, 300);
        const std::string third = test::writeJpeg(home.path(), "third.jpg", 240, 160);
        // Set before the ViewController is built, the way photographs arrive at launch.
        AppDelegate::setPhotosToOpen({first, second, third});
        ViewController root(window);
        clock.advanceFrames(kLaunchFrames);

        const std::vector<std::pair<std::string, QSize>> expected = {
            {first, QSize(320, 240)}, {second, QSize(200, 300)}, {third, QSize(240, 160)}};
        // Traced: pending holds 2 while the first is open, 1 for the second and 0 for the third,
        // each open photograph already at the front of the recent list.
        for (size_t i = 0; i < expected.size(); ++i) {
            QVERIFY(root.hasOpenDarkroom());
            QCOMPARE(openedSize(root), expected[i].second);
            QCOMPARE(newestRecent(), QString::fromStdString(expected[i].first));
            QCOMPARE(root.photoQueue().pending().size(), expected.size() - i - 1);
            QPointer<DarkroomView> darkroom = root.photoQueue().currentDarkroom();
            // The QPointer turns null once the darkroom is deleted; QTRY_VERIFY keeps processing
            // events until it does.
            darkroom->exitDarkroom();
            QTRY_VERIFY(!darkroom);
            // The next one is open once the one before has gone, not before.
            if (i + 1 < expected.size()) QTRY_VERIFY(root.photoQueue().currentDarkroom());
        }
        QVERIFY(!root.hasOpenDarkroom());
        // No question posted: every file opened.
        QVERIFY(questions.texts.empty());
        // Each photograph went to the front as it opened, so the last opened leads.
        QCOMPARE(DesktopState::recentPhotos(),
                 QStringList({QString::fromStdString(third), QString::fromStdString(second),
                              QString::fromStdString(first)}));
    }

    void missingAndUnreadableFilesAreSkippedAndSaidOnce() {
        test::DesktopHome home;
        test::PostedQuestions questions;
        ManualAnimationClock clock;
        Window window;
        // Built and launched first, then the files are written and handed over with openPhotos.
        ViewController root(window);
        clock.advanceFrames(kLaunchFrames);

        const std::string first = test::writeJpeg(home.path(), "first.jpg", 320, 240);
        const std::string missing = (home.path() + "/missing.jpg").toStdString();
        const std::string garbage = (home.path() + "/garbage.jpg").toStdString();
        QFile file(QString::fromStdString(garbage));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("this is not a picture");
        file.close();
        const std::string last = test::writeJpeg(home.path(), "last.jpg", 200, 300);

        root.openPhotos({first, missing, garbage, last});
        // With inline queues the first readable file is open at once.
        QCOMPARE(openedSize(root), QSize(320, 240));
        // Nothing is said while the first is still open.
        QVERIFY(questions.texts.empty());
        QPointer<DarkroomView> darkroom = root.photoQueue().currentDarkroom();
        darkroom->exitDarkroom();
        // Leaving it skips missing and garbage and opens last.
        QTRY_COMPARE(openedSize(root), QSize(200, 300));

        // Both failures in one question, each with its file.
        QCOMPARE(questions.texts.size(), size_t(1));
        const std::string& text = questions.texts[0];
        QVERIFY2(text.find("These pictures could not be opened") != std::string::npos, text.c_str());
        QVERIFY2(text.find(missing + ": There is no such file.") != std::string::npos, text.c_str());
        QVERIFY2(text.find(garbage + ": ") != std::string::npos, text.c_str());
        // Files that opened are not named in the question.
        QVERIFY(text.find(first) == std::string::npos && text.find(last) == std::string::npos);
        // Only what opened is remembered.
        QCOMPARE(DesktopState::recentPhotos(),
                 QStringList({QString::fromStdString(last), QString::fromStdString(first)}));
    }

    void nothingReadableOpensNothingAndSaysSo() {
        test::DesktopHome home;
        test::PostedQuestions questions;
        ManualAnimationClock clock;
        Window window;
        ViewController root(window);
        clock.advanceFrames(kLaunchFrames);
        const std::string folder = home.path().toStdString();
        // A file that does not exist and the folder itself: neither opens and nothing stays
        // pending.
        root.openPhotos({folder + "/a.jpg", folder});
        QVERIFY(!root.hasOpenDarkroom());
        QVERIFY(root.photoQueue().pending().empty());
        QCOMPARE(questions.texts.size(), size_t(1));
        // One question names the folder with its own reason.
        QVERIFY(questions.texts[0].find(folder + ": It is not a file.") != std::string::npos);
    }

    void aSavedPictureMakesWayForTheNextOnceItsCardIsClosed() {
        test::DesktopHome home;
        test::PostedQuestions questions;
        ManualAnimationClock clock;
        Window window;
        ViewController root(window);
        clock.advanceFrames(kLaunchFrames);
        root.openPhotos({test::writeJpeg(home.path(), "first.jpg", 320, 240),
                         test::writeJpeg(home.path(), "second.jpg", 200, 300)});
        QPointer<DarkroomView> darkroom = root.photoQueue().currentDarkroom();
        QVERIFY(darkroom);

        // What the darkroom does once a save has gone well.
        darkroom->showSaveDialogWhenFinishedSaving();
        // The card shown after a save; the queue must not move on while it is up.
        QPointer<SavedPopupView> card = darkroom->savedPopup();
        QVERIFY(card);
        // Sixty frames and an event pass with the card still up.
        clock.advanceFrames(60);
        QCoreApplication::processEvents();
        QVERIFY(darkroom); // the card is read first
        // Closing the card starts the darkroom's exit; ninety frames let the animations finish.
        card->animateOut();
        clock.advanceFrames(90);
        QTRY_VERIFY(!darkroom);
        QTRY_COMPARE(openedSize(root), QSize(200, 300));
        QVERIFY(questions.texts.empty()); // left without asking: the picture is saved
    }

    // With nothing pending, closing the card leaves the darkroom open.
    void theLastPhotographStaysAfterSaving() {
        test::DesktopHome home;
        ManualAnimationClock clock;
        Window window;
        ViewController root(window);
        clock.advanceFrames(kLaunchFrames);
        root.openPhotos({test::writeJpeg(home.path(), "only.jpg", 320, 240)});
        QPointer<DarkroomView> darkroom = root.photoQueue().currentDarkroom();
        darkroom->showSaveDialogWhenFinishedSaving();
        QPointer<SavedPopupView> card = darkroom->savedPopup();
        card->animateOut();
        clock.advanceFrames(90);
        QTRY_VERIFY(!card);
        // A few event passes give any pending removal the chance to happen before checking that
        // none did.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        QVERIFY(darkroom);
        QVERIFY(root.hasOpenDarkroom());
    }

    void photographsArrivingDuringTheLaunchWaitForIt() {
        test::DesktopHome home;
        ManualAnimationClock clock;
        Window window;
        ViewController root(window);
        root.openPhotos({test::writeJpeg(home.path(), "early.jpg", 320, 240)});
        // The launch transition is still running, so the photograph waits in pending.
        QVERIFY(!root.hasOpenDarkroom());
        QCOMPARE(root.photoQueue().pending().size(), size_t(1));
        clock.advanceFrames(kLaunchFrames);
        // Advancing past the launch is enough; no waiting on events is needed with inline queues.
        QCOMPARE(openedSize(root), QSize(320, 240));
    }

    void aDarkroomOpenedElsewhereIsWaitedFor() {
        test::DesktopHome home;
        ManualAnimationClock clock;
        Window window;
        ViewController root(window);
        clock.advanceFrames(kLaunchFrames);
        // A darkroom the queue did not open, deeper in the screen.
        View* holder = window.rootView()->addSubview(std::make_unique<View>(window.rootView()->bounds()));
        // Added by the test, not by the queue, under a plain holder view.
        QPointer<DarkroomView> other = holder->addSubview(std::make_unique<DarkroomView>(holder->bounds()));
        root.openPhotos({test::writeJpeg(home.path(), "waiting.jpg", 320, 240)});
        // The queue sees another darkroom in the window and keeps the photograph pending.
        QVERIFY(!root.photoQueue().currentDarkroom());
        QCOMPARE(root.photoQueue().pending().size(), size_t(1));
        // Once that darkroom leaves the window, the waiting photograph opens.
        other->removeFromSuperview();
        QTRY_COMPARE(openedSize(root), QSize(320, 240));
    }
};

QTEST_MAIN(PhotoQueueTest)
#include "PhotoQueueTest.moc"
