// The two access pages: their texts and buttons, the desktop's answers
// (allow, choose another folder, don't allow), refusals given earlier, and
// what each page tells the rest of the program when access is granted.
#include <QDir>
#include <QtTest>
#include <filesystem>

#include "PhotoBrowserSupport.h"
#include "platform/NotificationCenter.h"
#include "platform/photos/CameraAuthorization.h"
#include "platform/photos/LibraryAuthorization.h"
#include "platform/qt/QtDispatch.h"
#include "platform/views/Label.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/TextView.h"
#include "platform/views/Window.h"
#include "shell/AllowCameraAccessView.h"
#include "shell/AllowPhotoFolderAccessView.h"
#include "foundation/NotificationNames.h"
#include "widgets/MyButton.h"

using namespace halvane;
using namespace halvane::test;
using Choice = LibraryAccessAnswer::Choice;

namespace {

QPointF centreOf(View* view) { return view->convertRectTo(view->bounds(), nullptr).center(); }

const QString photoIntro = QStringLiteral("In order to edit your photos,\nHalvane needs access to\nyour photo library.");
const QString photoRefused = QStringLiteral(
    "Oops, you declined access.\nPress Settings below and\nallow Halvane to use\nyour photo library.");
const QString cameraIntro = QStringLiteral("In order to use your camera,\nyou need to allow access to it.");
const QString cameraRefused =
    QStringLiteral("Press Settings below and\nallow Halvane to use\nyour camera.");

} // namespace

class AllowAccessTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QtDispatchBackend::install(); }
    void init();
    void cleanup();

    void photoPageAnswersEachDesktopChoice_data();
    void photoPageAnswersEachDesktopChoice();
    void photoPageRefusedEarlierShowsTheRefusalWithoutAsking();
    void photoPageSettingsButtonAsksAgain();
    void cameraPageGrantedPostsAndFadesAway();
    void cameraPageRefusedEarlierOpensRefusedAndTheButtonAsksAgain();
    void cameraPageBackButtonLeavesWithoutPosting();
    void grabsBothPages();

private:
    template<class Page> Page* show();
    std::unique_ptr<TemporaryLibrary> lib_;
    std::unique_ptr<ManualAnimationClock> clock_;
    std::unique_ptr<Window> window_;
    int photosPosted_ = 0;
    int cameraPosted_ = 0;
    int libraryAsked_ = 0;
    int cameraAsked_ = 0;
};

void AllowAccessTest::init() {
    lib_ = std::make_unique<TemporaryLibrary>();
    LibraryAuthorization::reset();
    CameraAuthorization::reset();
    clock_ = std::make_unique<ManualAnimationClock>();
    photosPosted_ = cameraPosted_ = libraryAsked_ = cameraAsked_ = 0;
    NotificationCenter::defaultCenter().addObserver(this, notification::allowToUsePhotos,
                                                    [this](const Notification&) { ++photosPosted_; });
    NotificationCenter::defaultCenter().addObserver(this, notification::allowToUseCamera,
                                                    [this](const Notification&) { ++cameraPosted_; });
}

void AllowAccessTest::cleanup() {
    NotificationCenter::defaultCenter().removeObserver(this);
    window_.reset();
    clock_.reset();
    LibraryAuthorization::setPrompt({});
    CameraAuthorization::setPrompt({});
    lib_.reset();
}

template<class Page> Page* AllowAccessTest::show() {
    window_ = std::make_unique<Window>();
    window_->show();
    return window_->rootView()->addSubview(std::make_unique<Page>(window_->rootView()->bounds()));
}

void answerCamera(bool grant, int* asked) {
    CameraAuthorization::setPrompt([grant, asked](std::function<void(bool)> reply) {
        ++*asked;
        reply(grant);
    });
}

void AllowAccessTest::photoPageAnswersEachDesktopChoice_data() {
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("granted");
    QTest::newRow("allow Pictures") << int(Choice::Allow) << true;
    QTest::newRow("choose another folder") << int(Choice::ChooseFolder) << true;
    QTest::newRow("don't allow") << int(Choice::DontAllow) << false;
}

void AllowAccessTest::photoPageAnswersEachDesktopChoice() {
    QFETCH(int, choice);
    QFETCH(bool, granted);
    const std::string other = lib_->home().path().toStdString() + "/Elsewhere";
    std::filesystem::create_directories(other);
    std::filesystem::create_directories(lib_->home().path().toStdString() + "/Pictures");
    auto library = std::make_shared<PhotoLibrary>(lib_->root());
    LibraryAuthorization::setPrompt([&](std::function<void(LibraryAccessAnswer)> reply) {
        ++libraryAsked_;
        reply({Choice(choice), Choice(choice) == Choice::ChooseFolder ? other : std::string()});
    });
    window_ = std::make_unique<Window>();
    window_->show();
    auto* page = window_->rootView()->addSubview(
        std::make_unique<AllowPhotoFolderAccessView>(window_->rootView()->bounds(), library));
    QCOMPARE(page->titleLabel()->text(), QStringLiteral("Welcome to Halvane!"));
    QCOMPARE(page->textView()->text(), photoIntro);
    QCOMPARE(page->okButton()->getText(), QStringLiteral("CONTINUE"));

    tapAt(*window_, centreOf(page->okButton()));
    QVERIFY(waitUntil([&] { return photosPosted_ > 0 || page->isShowingRefusedState(); }));
    QCOMPARE(libraryAsked_, 1);
    QCOMPARE(photosPosted_, granted ? 1 : 0);
    QCOMPARE(page->isShowingRefusedState(), !granted);
    if (granted) {
        const std::string expected = Choice(choice) == Choice::ChooseFolder ? other : LibraryAuthorization::defaultPicturesFolder();
        QCOMPARE(QString::fromStdString(library->root()),
                 QString::fromStdString(std::filesystem::weakly_canonical(expected).string()));
    } else {
        QCOMPARE(page->textView()->text(), photoRefused);
        QCOMPARE(page->okButton()->getText(), QStringLiteral("SETTINGS"));
    }
}

void AllowAccessTest::photoPageRefusedEarlierShowsTheRefusalWithoutAsking() {
    TemporaryLibrary::answerLibrary(int(Choice::DontAllow));
    bool answered = false;
    LibraryAuthorization::requestAuthorization([&](AuthorizationStatus) { answered = true; });
    QVERIFY(waitUntil([&] { return answered; }));
    LibraryAuthorization::setPrompt([&](auto reply) {
        ++libraryAsked_;
        reply({Choice::Allow, {}});
    });
    auto* page = show<AllowPhotoFolderAccessView>();
    QVERIFY(!page->isShowingRefusedState());
    tapAt(*window_, centreOf(page->okButton()));
    QVERIFY(waitUntil([&] { return page->isShowingRefusedState(); }));
    QCOMPARE(libraryAsked_, 0);
    QCOMPARE(photosPosted_, 0);
    QCOMPARE(page->textView()->text(), photoRefused);
}

void AllowAccessTest::photoPageSettingsButtonAsksAgain() {
    int answers = 0;
    LibraryAuthorization::setPrompt([&](std::function<void(LibraryAccessAnswer)> reply) {
        ++libraryAsked_;
        // No the first time, then the user picks a folder.
        reply(answers++ == 0 ? LibraryAccessAnswer{Choice::DontAllow, {}} : LibraryAccessAnswer{Choice::ChooseFolder, lib_->root()});
    });
    auto library = std::make_shared<PhotoLibrary>(lib_->home().path().toStdString());
    window_ = std::make_unique<Window>();
    window_->show();
    auto* page = window_->rootView()->addSubview(
        std::make_unique<AllowPhotoFolderAccessView>(window_->rootView()->bounds(), library));
    tapAt(*window_, centreOf(page->okButton()));
    QVERIFY(waitUntil([&] { return page->isShowingRefusedState(); }));
    tapAt(*window_, centreOf(page->okButton()));
    QVERIFY(waitUntil([&] { return photosPosted_ == 1; }));
    QCOMPARE(libraryAsked_, 2);
    QCOMPARE(LibraryAuthorization::authorizationStatus(), AuthorizationStatus::Authorized);
    QCOMPARE(library->root(), std::filesystem::weakly_canonical(lib_->root()).string());
}

void AllowAccessTest::cameraPageGrantedPostsAndFadesAway() {
    answerCamera(true, &cameraAsked_);
    auto* page = show<AllowCameraAccessView>();
    QPointer<AllowCameraAccessView> guard(page);
    QVERIFY(!page->isShowingRefusedState());
    QCOMPARE(page->textView()->text(), cameraIntro);
    QCOMPARE(page->okButton()->getText(), QStringLiteral("CONTINUE"));
    tapAt(*window_, centreOf(page->okButton()));
    QVERIFY(waitUntil([&] { return cameraPosted_ == 1; }));
    // Continue is the answer: the desktop's dialog does not ask again.
    QCOMPARE(cameraAsked_, 0);
    QCOMPARE(CameraAuthorization::authorizationStatus(), AuthorizationStatus::Authorized);
    QCOMPARE(page->alpha(), 0.0);
    clock_->advance(0.3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!guard || !guard->superview());
}

void AllowAccessTest::cameraPageRefusedEarlierOpensRefusedAndTheButtonAsksAgain() {
    answerCamera(false, &cameraAsked_);
    bool answered = false;
    CameraAuthorization::requestAccess([&](bool) { answered = true; });
    QVERIFY(waitUntil([&] { return answered; }));
    QCOMPARE(CameraAuthorization::authorizationStatus(), AuthorizationStatus::Denied);

    auto* page = show<AllowCameraAccessView>();
    QVERIFY(page->isShowingRefusedState());
    QCOMPARE(page->textView()->text(), cameraRefused);
    QCOMPARE(page->okButton()->getText(), QStringLiteral("SETTINGS"));
    // The settings button is the answer now: granted without a second dialog.
    answerCamera(true, &cameraAsked_);
    tapAt(*window_, centreOf(page->okButton()));
    QVERIFY(waitUntil([&] { return cameraPosted_ == 1; }));
    QCOMPARE(cameraAsked_, 1);
    QCOMPARE(CameraAuthorization::authorizationStatus(), AuthorizationStatus::Authorized);
}

void AllowAccessTest::cameraPageBackButtonLeavesWithoutPosting() {
    auto* page = show<AllowCameraAccessView>();
    QPointer<AllowCameraAccessView> guard(page);
    tapAt(*window_, centreOf(page->backButton()));
    clock_->advance(0.3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!guard || !guard->superview());
    QCOMPARE(cameraPosted_, 0);
    QCOMPARE(cameraAsked_, 0);
}

void AllowAccessTest::grabsBothPages() {
    const QString out = qEnvironmentVariable("HALVANE_GRAB_DIR", QDir::tempPath());
    auto* photo = show<AllowPhotoFolderAccessView>();
    QVERIFY(window_->savePng(out + "/allow_photos.png", 2.0));
    TemporaryLibrary::answerLibrary(int(Choice::DontAllow));
    photo->askPermissionsToPhotoLibrary();
    QVERIFY(waitUntil([&] { return photo->isShowingRefusedState(); }));
    QVERIFY(window_->savePng(out + "/allow_photos_refused.png", 2.0));
    window_.reset();
    show<AllowCameraAccessView>();
    QVERIFY(window_->savePng(out + "/allow_camera.png", 2.0));
}

QTEST_MAIN(AllowAccessTest)
#include "AllowAccessTest.moc"
