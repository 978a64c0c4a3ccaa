// The article start screen: its toolbar moving away and back, settings, the
// photo screen sliding up over the articles (the access page first when
// access was never asked for), and the root starting on the real screens.
#include <QDir>
#include <QtTest>
#include <filesystem>

#include "PhotoBrowserSupport.h"
#include "content/EditorialManager.h"
#include "content/EditorialSelectorView.h"
#include "content/EditorialToolbar.h"
#include "content/UrlFetcher.h"
#include "content/UrlResponseCache.h"
#include "foundation/Settings.h"
#include "foundation/Util.h"
#include "platform/NotificationCenter.h"
#include "platform/photos/LibraryAuthorization.h"
#include "platform/qt/QtDispatch.h"
#include "platform/views/CollectionView.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/Window.h"
#include "shell/AllowPhotoFolderAccessView.h"
#include "shell/CameraRollView.h"
#include "shell/MainEditorialView.h"
#include "shell/MainView.h"
#include "shell/SettingsView.h"
#include "shell/ViewController.h"
#include "widgets/MyButton.h"

using namespace halvane;
using namespace halvane::test;

namespace {

// The window size in points that every expected frame below is built from; a window of any other
// size would fail the frame checks.
constexpr double W = 414, H = 896;

// No network here: the shipped articles bring their own pictures.
class NoNetwork : public ImmediateUrlFetcher {
public:
    // Every fetch comes back with an error and no data, so the articles can only use what the
    // manager already holds or loads from the app itself.
    FetchResult fetch(const FetchRequest&) override {
        FetchResult result;
        result.error = "no network in tests";
        return result;
    }
};

// Maps the view's own centre into window coordinates, the form tapAt takes, so a tap lands on the
// view however deeply it is nested.
QPointF centreInWindow(View* view) { return view->convertPointTo(view->bounds().center(), nullptr); }

// Counts only direct subviews that qobject_cast to T; a T nested inside another child is not
// counted.
template<class T>
int countChildren(View* view) {
    int n = 0;
    for (View* child : view->subviews())
        if (qobject_cast<T*>(child)) ++n;
    return n;
}

} // namespace

// Each test builds a MainEditorialView, or the whole root, in a real window over a temporary photo
// library, and steps every animation by hand with the manual clock.
class MainEditorialViewTest : public QObject {
    Q_OBJECT
private slots:
    // Installed once for the whole run, before any init, so that work queued by the screens is
    // delivered through the Qt event loop that waitUntil and processEvents turn.
    void initTestCase() { QtDispatchBackend::install(); }
    void init();
    void cleanup();

    void theToolbarGoesAwayWhileAnArticleIsOpen();
    void theSettingsButtonOpensSettings();
    void theCentreButtonSlidesThePhotoScreenUp_data();
    void theCentreButtonSlidesThePhotoScreenUp();
    void thePhotoScreenGoesBackDownToTheArticles();
    void theRootStartsOnTheRealScreens_data();
    void theRootStartsOnTheRealScreens();
    void grabsTheArticleScreenAndThePhotoScreen();

private:
    // Each call replaces the window, so any screen from an earlier call in the same test goes with
    // the old window.
    MainEditorialView* build();

    // Made new in init and dropped last in cleanup, after everything that reads photos from it.
    std::unique_ptr<TemporaryLibrary> lib_;
    std::unique_ptr<ManualAnimationClock> clock_;
    std::unique_ptr<Window> window_;
    // The screen gets only a raw pointer to the manager, so cleanup drops the window before this.
    std::shared_ptr<EditorialManager> articles_;
};

void MainEditorialViewTest::init() {
    lib_ = std::make_unique<TemporaryLibrary>();
    clock_ = std::make_unique<ManualAnimationClock>();
    // No inset, so the toolbar sits flush with the bottom edge, at H minus its height, as the
    // first test expects.
    Settings::getInstance().setInsetHeight(0);
    EditorialManager::Options options;
    options.fetcher = std::make_shared<NoNetwork>();
    options.cache = std::make_shared<UrlResponseCache>("");
    // A fresh manager per test, whose fetches always fail.
    articles_ = EditorialManager::create(options);
}

// The window goes first so its views are gone before the clock, articles and library they point
// at; processEvents and the DeferredDelete pass then destroy views queued with deleteLater while
// those objects still exist.
void MainEditorialViewTest::cleanup() {
    window_.reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    clock_.reset();
    articles_.reset();
    lib_.reset();
    // Put back to light so no test leaves dark mode on for the next.
    Util::setDarkMode(false);
}

MainEditorialView* MainEditorialViewTest::build() {
    window_ = std::make_unique<Window>();
    window_->show();
    View* root = window_->rootView();
    // The screen fills the root's bounds; the root owns it, and the returned raw pointer stays
    // valid only while the window does.
    return root->addSubview(
        std::make_unique<MainEditorialView>(root->bounds(), articles_.get(), lib_->sharedLibrary(), &lib_->images()));
}

void MainEditorialViewTest::theToolbarGoesAwayWhileAnArticleIsOpen() {
    MainEditorialView* screen = build();
    const double h = EditorialToolbar::getHeight();
    QCOMPARE(screen->toolbar()->frame(), QRectF(0, H - h, W, h));
    QCOMPARE(screen->editorialView()->frame(), QRectF(0, 0, W, H));
    // The toolbar's state after a notification: shown or not, and the y its centre should reach.
    struct Step {
        bool show;
        double centreY;
    };
    // Hidden, the centre is h below the bottom edge (H + h); shown, it is half a toolbar above it.
    // Each direction is run twice, so a hide after a show and a show after a hide both work.
    for (Step s : {Step {false, H + h}, Step {true, H - h / 2}, Step {false, H + h}, Step {true, H - h / 2}}) {
        NotificationCenter::defaultCenter().post("showOrHideMainToolbar", s.show);
        // The model centre jumps to the target as soon as the notification is posted; only the
        // drawn position, presentedCenter, moves over time.
        QCOMPARE(screen->toolbar()->center().y(), s.centreY);
        clock_->advance(0.125);
        // 0.125 s in, the slide is still running; by 0.275 s it has ended, so it lasts somewhere
        // between those two times.
        QVERIFY(screen->toolbar()->isAnimating());
        clock_->advance(0.15);
        QCOMPARE(screen->toolbar()->presentedCenter().y(), s.centreY);
    }
}

void MainEditorialViewTest::theSettingsButtonOpensSettings() {
    MainEditorialView* screen = build();
    // The tap goes through the window's event path to the settings button, not through a direct
    // call.
    tapAt(*window_, centreInWindow(screen->toolbar()->settingsButton()));
    clock_->advance(0.3);
    // After 0.3 s exactly one SettingsView is a direct child, and as the last subview it lies on
    // top and fills the screen.
    QCOMPARE(countChildren<SettingsView>(screen), 1);
    QCOMPARE(screen->subviews().back()->frame(), QRectF(0, 0, W, H));
}

void MainEditorialViewTest::theCentreButtonSlidesThePhotoScreenUp_data() {
    // Each row sets whether the library's access question counts as already answered when the
    // screen is built.
    QTest::addColumn<bool>("askedBefore");
    QTest::newRow("access granted before: straight up") << true;
    QTest::newRow("never asked: the access page first") << false;
}

void MainEditorialViewTest::theCentreButtonSlidesThePhotoScreenUp() {
    QFETCH(bool, askedBefore);
    // One photo, so the grid later lists exactly one.
    lib_->addPhoto("a.jpg", 1, 300, 200, 10);
    // Makes the library look as if access was never asked for.
    if (!askedBefore) LibraryAuthorization::reset();
    MainEditorialView* screen = build();
    QCOMPARE(screen->hasUserBeenAskedTogivePermissionsToPhotoLibrary(), askedBefore);
    tapAt(*window_, centreInWindow(screen->toolbar()->centerButton()));
    if (!askedBefore) {
        // Never asked: the tap brings the access page instead of the photo screen.
        QVERIFY(!screen->mainView());
        AllowPhotoFolderAccessView* page = screen->accessView();
        QVERIFY(page);
        QCOMPARE(page->frame(), QRectF(0, 0, W, H));
        // A second press while the page is up makes nothing more.
        NotificationCenter::defaultCenter().post("showNormalStartPage");
        // Still one access page after the second press.
        QCOMPARE(countChildren<AllowPhotoFolderAccessView>(screen), 1);
        // Queues the answer the next access prompt will get: choose a folder, the library root,
        // where a.jpg lies.
        TemporaryLibrary::answerLibrary(int(LibraryAccessAnswer::Choice::ChooseFolder), lib_->root());
        tapAt(*window_, centreInWindow(page->okButton()));
        // The answer arrives asynchronously, so the photo screen is polled for rather than
        // expected at once.
        QVERIFY(waitUntil([&] { return screen->mainView() != nullptr; }));
    }
    MainView* photos = screen->mainView();
    QVERIFY(photos);
    QCOMPARE(photos->frame(), QRectF(0, 0, W, H));
    // The frame is already final, but the photo screen is drawn one screen height lower, centre at
    // 1.5 * H = 1344, and slides up to H / 2 = 448.
    QCOMPARE(photos->presentedCenter(), QPointF(W / 2, 1.5 * H));
    clock_->advance(0.125);
    // Halfway through the slide after 0.125 s, arrived after 0.275 s.
    QVERIFY(photos->presentedCenter().y() < 1.5 * H && photos->presentedCenter().y() > H / 2);
    clock_->advance(0.15);
    QCOMPARE(photos->presentedCenter(), QPointF(W / 2, H / 2));
    // The access page has been removed, or already deleted, once the photo screen is up.
    QVERIFY(!screen->accessView() || screen->accessView()->superview() == nullptr);
    // The grid lists the folder in the background; its count is only read after listing ends.
    QVERIFY(waitUntil([&] { return !photos->cameraRollView()->isListing(); }));
    QCOMPARE(photos->cameraRollView()->allPhotos().size(), size_t(1));
    QVERIFY(!photos->declinedText());
    // Once up, the centre button (under the photo screen) is not heard twice.
    NotificationCenter::defaultCenter().post("showNormalStartPage");
    // Posting again makes no second photo screen.
    QCOMPARE(countChildren<MainView>(screen), 1);
}

void MainEditorialViewTest::thePhotoScreenGoesBackDownToTheArticles() {
    MainEditorialView* screen = build();
    // Called directly, the same path the centre button takes, without a tap.
    screen->showNormalStartPage();
    clock_->advance(0.3);
    // A QPointer, so it reads null once the screen is deleted, and the checks below never touch a
    // dead object.
    QPointer<MainView> photos = screen->mainView();
    QVERIFY(photos);
    tapAt(*window_, centreInWindow(photos->editorialButton()));
    clock_->advance(0.3);
    QVERIFY(!photos || photos->superview() == nullptr);
    // Flushes deleteLater so the old screen is really gone before the next one is built.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // Escape does the same on the desktop, but not while the settings are over it.
    screen->showNormalStartPage();
    clock_->advance(0.3);
    photos = screen->mainView();
    QVERIFY(photos);
    photos->showSettings();
    // The first Escape only closes the settings; the photo screen stays centred.
    pressKey(*window_, Qt::Key_Escape); // closes the settings
    clock_->advance(0.3);
    // Two steps of 0.3 s, so the settings have fully slid away before the centre is read.
    clock_->advance(0.3);
    QCOMPARE(photos->center(), QPointF(W / 2, H / 2));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // With the settings gone, the second Escape lowers the photo screen.
    pressKey(*window_, Qt::Key_Escape);
    clock_->advance(0.3);
    QVERIFY(!photos || photos->superview() == nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // A new one the next time.
    screen->showNormalStartPage();
    // A fresh photo screen is built each time, not the one that went down.
    QVERIFY(screen->mainView());
    QVERIFY(screen->mainView() != photos.data());
}

void MainEditorialViewTest::theRootStartsOnTheRealScreens_data() {
    // Each row: the hide-articles setting, whether access was asked, and the class name expected
    // of the start view.
    QTest::addColumn<bool>("hideArticles");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("screen");
    QTest::newRow("first start") << false << false << "halvane::MainEditorialView";
    QTest::newRow("articles hidden, access asked") << true << true << "halvane::MainView";
    QTest::newRow("articles hidden, never asked") << true << false << "halvane::AllowPhotoFolderAccessView";
}

void MainEditorialViewTest::theRootStartsOnTheRealScreens() {
    QFETCH(bool, hideArticles);
    QFETCH(bool, asked);
    QFETCH(QString, screen);
    Settings::getInstance().setHideEditorialAtStart(hideArticles);
    if (!asked) LibraryAuthorization::reset();
    window_ = std::make_unique<Window>();
    // No start screens given, so the root builds its real ones.
    ViewController root(*window_);
    // At 60 frames a second, as 78 frames make 1.3 s in the launch test, 90 frames are 1.5 s, past
    // the end of the launch transition.
    clock_->advanceFrames(90);
    QVERIFY(root.startView());
    // metaObject()->className() includes the namespace, hence the halvane:: prefix in the rows.
    QCOMPARE(QString::fromLatin1(root.startView()->metaObject()->className()), screen);
    QCOMPARE(root.startView()->alpha(), 1.0);
    // The access page gives way to the photo screen once allowed.
    if (hideArticles && !asked) {
        TemporaryLibrary::answerLibrary(int(LibraryAccessAnswer::Choice::ChooseFolder), lib_->root());
        // Asks directly, not by a tap on the page; the answer queued just before is what it gets.
        qobject_cast<AllowPhotoFolderAccessView*>(root.startView())->askPermissionsToPhotoLibrary();
        // The root swaps its start view when the answer arrives, asynchronously.
        QVERIFY(waitUntil([&] { return qobject_cast<MainView*>(root.startView()) != nullptr; }));
    }
}

void MainEditorialViewTest::grabsTheArticleScreenAndThePhotoScreen() {
    articles_->loadIncludedEditorialFromApp();
    // Waits up to 30 for every shipped article to finish its preparation.
    QVERIFY(waitUntil([&] { return articles_->pendingPreparations() == 0; }, 30));
    const std::string samples = "/usr/share/backgrounds/mate/nature";
    std::filesystem::create_directories(lib_->at("nature"));
    // Copies the sample .jpg files without an underscore in their names into a nature folder;
    // skip_existing keeps a second copy from failing. Without the sample folder the library stays
    // empty.
    if (std::filesystem::is_directory(samples))
        for (const auto& entry : std::filesystem::directory_iterator(samples))
            if (entry.path().extension() == ".jpg" && entry.path().filename().string().find('_') == std::string::npos)
                std::filesystem::copy_file(entry.path(), lib_->at("nature/" + entry.path().filename().string()),
                                           std::filesystem::copy_options::skip_existing);
    MainEditorialView* screen = build();
    // Tells the article view its data is complete, so the list is filled before the picture is
    // taken.
    screen->editorialView()->newEditorialHasFullData();
    QVERIFY(!screen->editorialView()->editorialArray().empty());
    clock_->advance(0.3);
    // Pictures go to the folder named by HALVANE_GRAB_DIR, or to the temporary folder when it is
    // unset.
    const QString out = qEnvironmentVariable("HALVANE_GRAB_DIR", QDir::tempPath());
    QVERIFY(window_->savePng(out + "/article_start_screen.png", 2.0));

    tapAt(*window_, centreInWindow(screen->toolbar()->centerButton()));
    clock_->advance(0.125);
    // Taken mid-slide, 0.125 s after the tap.
    QVERIFY(window_->savePng(out + "/article_start_screen_sliding.png", 2.0));
    clock_->advance(0.2);
    MainView* photos = screen->mainView();
    QVERIFY(photos);
    CollectionView* grid = photos->cameraRollView()->negativeCollectionView();
    // Polls until at least one grid cell is visible and every visible cell has its image;
    // layoutIfNeeded on each poll keeps the visible indexes current.
    QVERIFY(waitUntil([&] {
        grid->layoutIfNeeded();
        for (int i : grid->indexesForVisibleItems()) {
            auto* cell = static_cast<CameraRollCell*>(grid->cellForItem(i));
            if (!cell || cell->getImage().isNull()) return false;
        }
        return !grid->indexesForVisibleItems().empty();
    }, 30));
    clock_->advance(0.3);
    QVERIFY(window_->savePng(out + "/photo_screen_over_articles.png", 2.0));
}

QTEST_MAIN(MainEditorialViewTest)
#include "MainEditorialViewTest.moc"
