// The photo screen: the top panel pushed by the grid, the two pages and their
// captions, the buttons on the top picture, the stock-image hint, the darkroom
// opened over the screen and closed again, the refused library.
#include <QDesktopServices>
#include <QDir>
#include <QMouseEvent>
#include <QtTest>
#include <filesystem>

#include "PhotoBrowserSupport.h"
#include "content/PixabayView.h"
#include "darkroom/DarkroomView.h"
#include "foundation/MyAnalytics.h"
#include "foundation/Settings.h"
#include "foundation/Util.h"
#include "layers/LayerEngine.h"
#include "platform/NotificationCenter.h"
#include "platform/photos/LibraryAuthorization.h"
#include "platform/qt/QtDispatch.h"
#include "platform/views/CollectionView.h"
#include "platform/views/ImageView.h"
#include "platform/views/Label.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/Window.h"
#include "shell/AppDelegate.h"
#include "shell/CameraRollView.h"
#include "shell/CommercialTopImage.h"
#include "shell/MainView.h"
#include "shell/SettingsView.h"
#include "widgets/ToastBarView.h"
#include "widgets/WidgetImages.h"
#include "widgets/WidgetStyle.h"

using namespace halvane;
using namespace halvane::test;

namespace {

// The window size in points that the expected frames and centres below are built from.
constexpr double W = 414, H = 896;

// Hears the addresses the screen asks the desktop to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// Counts only direct subviews that qobject_cast to T.
template<class T>
int countChildren(View* view) {
    int n = 0;
    for (View* child : view->subviews())
        if (qobject_cast<T*>(child)) ++n;
    return n;
}

// Sends a press and then steps moves of dx / steps each, but never a release, so the drag is left
// held at its end. Coordinates are the viewport's own; the global point comes from mapToGlobal.
// With dx = -207 and 20 steps each move is 10.35 points.
void dragHorizontally(Window& window, QPointF from, double dx, int steps) {
    QWidget* vp = window.viewport();
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
        QMouseEvent e(type, at, vp->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i) send(QEvent::MouseMove, from + QPointF(dx * i / steps, 0), Qt::LeftButton);
}

} // namespace

// Each test builds a MainView in a real window over a temporary photo library, stepping its
// animations with the manual clock.
class MainViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QtDispatchBackend::install(); }
    void init();
    void cleanup();

    void theGridPushesTheTopPanelUpToItsStrip_data();
    void theGridPushesTheTopPanelUpToItsStrip();
    void theWheelOverTheTopPictureScrollsThePhotographs();
    void swipingMovesTheCaptionsAndKeepsTheColoursBetweenTheThresholds();
    void aRealDragHalfwayKeepsTheColoursOfThePhotoPage();
    void theLogoOpensTheSiteOnlyOnTheSecondPage();
    void theTopPictureChangesOnActivationAndWrapsAfterNine();
    void theHintComesTwoDaysAfterTheFirstStartOnce_data();
    void theHintComesTwoDaysAfterTheFirstStartOnce();
    void theLeftButtonOpensSettingsWhenArticlesAreHidden_data();
    void theLeftButtonOpensSettingsWhenArticlesAreHidden();
    void theCameraButtonAsksForTheCamera();
    void theFolderButtonShowsTheAlbumListAndAChoiceChangesTheGrid();
    void aTappedPhotoOpensTheDarkroomAndLeavingBringsTheGridBack();
    void aRefusedLibraryShowsTheTextAndTheButtonAsksAgain();
    void grabsTheMainScreen_data();
    void grabsTheMainScreen();

private:
    void addPhotos(int count);
    MainView* build();
    // How far the grid scrolls while the top panel collapses: the panel's height, W / 1.455 + 60,
    // less Util::adjustForiPhoneX() and the 60-point strip that stays. With nothing subtracted by
    // the call, 414 / 1.455 is about 284.5.
    double range() const { return (W / 1.455 + 60) - Util::adjustForiPhoneX() - 60; }

    // Made new in init and dropped in cleanup after the window.
    std::unique_ptr<TemporaryLibrary> lib_;
    std::unique_ptr<ManualAnimationClock> clock_;
    std::unique_ptr<Window> window_;
};

// The first start is set to now, so the hint test measures its days from this moment.
void MainViewTest::init() {
    lib_ = std::make_unique<TemporaryLibrary>();
    clock_ = std::make_unique<ManualAnimationClock>();
    Settings::getInstance().setInsetHeight(0);
    Settings::getInstance().setDateWhenAppWasStartedForTheFirstTime();
}

// The window goes first so its views die before the clock and library they use; the time and
// analytics hooks are cleared so no later test keeps this test's lambdas.
void MainViewTest::cleanup() {
    window_.reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    clock_.reset();
    lib_.reset();
    MainView::setNowForTesting({});
    MyAnalytics::setListenerForTesting({});
    Util::setDarkMode(false);
}

void MainViewTest::addPhotos(int count) {
    for (int i = 0; i < count; ++i) {
        // Every third photo, starting with the first, is portrait (200 x 300); the others are
        // landscape.
        const int w = (i % 3 == 0) ? 200 : 300, h = (i % 3 == 0) ? 300 : 200;
        lib_->addPhoto(QStringLiteral("p%1.jpg").arg(i).toStdString(), i, w, h, 1000 + i);
    }
}

// Each call replaces the window.
MainView* MainViewTest::build() {
    window_ = std::make_unique<Window>();
    window_->show();
    View* root = window_->rootView();
    auto* screen = root->addSubview(std::make_unique<MainView>(root->bounds(), lib_->sharedLibrary(), &lib_->images()));
    // Waits for listing to end, or goes on at once when no grid exists, as when the library is
    // refused; then 0.3 s lets the entry animations finish.
    waitUntil([&] { return !screen->cameraRollView() || !screen->cameraRollView()->isListing(); });
    clock_->advance(0.3);
    return screen;
}

void MainViewTest::theGridPushesTheTopPanelUpToItsStrip_data() {
    // Each row sets the inset height before the screen is built.
    QTest::addColumn<double>("inset");
    QTest::newRow("desktop, no inset") << 0.0;
    QTest::newRow("inset 34") << 34.0;
}

void MainViewTest::theGridPushesTheTopPanelUpToItsStrip() {
    QFETCH(double, inset);
    Settings::getInstance().setInsetHeight(inset);
    addPhotos(60);
    MainView* screen = build();
    CollectionView* grid = screen->cameraRollView()->negativeCollectionView();
    // The grid sits below the inset and the 60-point strip; with inset 34 that is y = 94, height
    // 896 - 68 - 120 = 708.
    QCOMPARE(screen->cameraRollView()->frame(), QRectF(0, inset + 60, W, H - 2 * inset - 120));
    QCOMPARE(screen->top()->frame(), QRectF(0, 0, W, W / 1.455 + 60));

    // Half of range(): progress 0.5 and the panel is moved up by half the range.
    grid->setContentOffset(QPointF(0, range() / 2));
    // topProgress is static, so it reads the shared progress, not a value of this screen.
    QCOMPARE(MainView::topProgress(), 0.5);
    QCOMPARE(screen->top()->frame().top(), -range() / 2);
    // The picture rises by half the inset at half progress; with inset 34, 17 points above its
    // resting centre.
    QCOMPARE(screen->topImageView()->center().y(), W / 1.455 / 2 - inset * 0.5);

    // Past the range the progress stays at 1 and the panel's bottom is pinned at inset + 60,
    // leaving the strip.
    grid->setContentOffset(QPointF(0, range() + 250));
    QCOMPARE(MainView::topProgress(), 1.0);
    QCOMPARE(screen->top()->frame().bottom(), inset + 60);
    QCOMPARE(screen->topImageView()->center().y(), W / 1.455 / 2 - inset);

    // Back to the top, everything returns exactly to its resting frames.
    grid->setContentOffset(QPointF(0, 0));
    QCOMPARE(MainView::topProgress(), 0.0);
    QCOMPARE(screen->top()->frame(), QRectF(0, 0, W, W / 1.455 + 60));
    QCOMPARE(screen->topImageView()->frame(), QRectF(0, 0, W, W / 1.455));
}

void MainViewTest::theWheelOverTheTopPictureScrollsThePhotographs() {
    addPhotos(60);
    MainView* screen = build();
    CollectionView* grid = screen->cameraRollView()->negativeCollectionView();
    // Three wheel notches down over the top picture, at y = 100, which lies inside it.
    wheelAt(*window_, QPointF(W / 2, 100), -120 * 3);
    // One second, so a smoothed scroll can run to its end.
    clock_->advance(1.0);
    QVERIFY(grid->contentOffset().y() > 0);
    QVERIFY(screen->top()->frame().top() < 0);
}

void MainViewTest::swipingMovesTheCaptionsAndKeepsTheColoursBetweenTheThresholds() {
    addPhotos(6);
    MainView* screen = build();
    const QColor black = WidgetStyle::almostBlack(), grey = MainView::lightGrey();
    // Horizontal offset as a share of the width, the colours expected there and a logoActive flag.
    struct Step {
        double a;
        QColor label, logo;
        bool logoActive;
    };
    // Between 0.3 and 0.7 the colours stay as they were, whichever way the swipe goes.
    const Step steps[] = {
        {0.0, black, grey, false}, {0.2, black, grey, false}, {0.5, black, grey, false},
        {0.69, black, grey, false}, {0.8, grey, black, false}, {0.5, grey, black, false},
        {0.99, grey, black, true}, {0.31, grey, black, false}, {0.1, black, grey, false},
    };
    // The colours switch only above 0.7 going right and below 0.3 going left: 0.5 after 0.69 stays
    // black, 0.5 after 0.8 stays grey, 0.31 stays grey and 0.1 turns back.
    for (const Step& s : steps) {
        screen->scroll()->setContentOffset(QPointF(s.a * W, 0));
        const QByteArray where = QByteArray::number(s.a);
        QVERIFY2(screen->photoLabel()->textColor() == s.label, where);
        QVERIFY2(screen->pixabayLogo()->tintColor() == s.logo, where);
        // The caption is a way to its page at any point of the swipe.
        QVERIFY2(!screen->pixabayLogo()->isDisabled(), where);
        // The label moves at a quarter of the swipe's speed: at a = 0.5 its centre is 207 - 51.75
        // = 155.25.
        QCOMPARE(screen->photoLabel()->center().x(), W / 2 - s.a * W / 4);
        // The logo starts at 3W / 4 = 310.5 and moves at the same quarter speed.
        QCOMPARE(screen->pixabayLogo()->center().x(), 3 * W / 4 - s.a * W / 4);
        // The top panel moves with the scroll itself.
        QCOMPARE(screen->top()->center().x(), W / 2 - s.a * W);
        // The folder button drops 78 points across the swipe, from 873.5 to 951.5.
        QCOMPARE(screen->circleFolder()->center().y(), H - 22.5 + s.a * 78);
        QCOMPARE(screen->selectedViewLine()->center().x(), W / 2);
    }
    QVERIFY(!Settings::getInstance().hasSeenPixabayView());
    // Reaching the second page is what records it as seen.
    screen->scroll()->setContentOffset(QPointF(W, 0));
    QVERIFY(Settings::getInstance().hasSeenPixabayView());
    // Pulled past the first page's edge, the scroll goes back to it.
    screen->scroll()->setContentOffset(QPointF(-30, 0));
    QCOMPARE(screen->scroll()->contentOffset(), QPointF(0, 0));
}

void MainViewTest::aRealDragHalfwayKeepsTheColoursOfThePhotoPage() {
    addPhotos(6);
    MainView* screen = build();
    // Half a window width, 207 points, to the left, and still held.
    dragHorizontally(*window_, QPointF(380, 600), -207, 20);
    const double a = screen->scroll()->contentOffset().x() / W;
    // Allows for drag thresholds and rounding; the point is staying under 0.7.
    QVERIFY2(a > 0.35 && a < 0.65, QByteArray::number(a));
    QCOMPARE(screen->photoLabel()->textColor(), WidgetStyle::almostBlack());
    QCOMPARE(screen->pixabayLogo()->tintColor(), MainView::lightGrey());
}

void MainViewTest::theLogoOpensTheSiteOnlyOnTheSecondPage() {
    // Both the host and the https handler are process-wide, so the end of the test undoes them.
    qputenv("HALVANE_PIXABAY_HOST", "images.example.org");
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler("https", &recorder, "open");
    addPhotos(3);
    MainView* screen = build();
    tapAt(*window_, screen->pixabayLogo()->center());
    // Called directly as well, so not only the tap but the method itself is checked on the first
    // page.
    screen->pixabayLogoPressed();
    QVERIFY(recorder.opened.isEmpty());

    screen->scroll()->setContentOffset(QPointF(W, 0));
    tapAt(*window_, screen->pixabayLogo()->center());
    // On the second page one tap opens the site's root, and only once.
    QCOMPARE(recorder.opened, QList<QUrl> {QUrl("https://images.example.org/")});
    QDesktopServices::unsetUrlHandler("https");
    qunsetenv("HALVANE_PIXABAY_HOST");
}

void MainViewTest::theTopPictureChangesOnActivationAndWrapsAfterNine() {
    window_ = std::make_unique<Window>();
    // Built alone, without a MainView, so only the notification from the delegate moves it.
    auto* top = window_->rootView()->addSubview(std::make_unique<CommercialTopImage>(QRectF(0, 0, W, W / 1.455)));
    QCOMPARE(top->imageNumber(), 1);
    std::vector<int> seen;
    AppDelegate delegate;
    // Ten changes from picture 1 step through 2 to 9, wrap to 1 and go on to 2.
    for (int i = 0; i < 10; ++i) {
        delegate.changeTopImage();
        seen.push_back(top->imageNumber());
        // The view must hold exactly the named image for that number.
        const QImage expected = WidgetImages::imageNamed(CommercialTopImage::imageNameForNumber(top->imageNumber()));
        QVERIFY(!expected.isNull());
        QCOMPARE(top->imageView()->image(), expected);
    }
    QCOMPARE(seen, (std::vector<int> {2, 3, 4, 5, 6, 7, 8, 9, 1, 2}));
    // Gone with its view: the notification reaches nobody.
    top->removeFromSuperview();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    NotificationCenter::defaultCenter().post("changeTopImage");
}

void MainViewTest::theHintComesTwoDaysAfterTheFirstStartOnce_data() {
    QTest::addColumn<double>("sinceFirstStart");
    QTest::addColumn<bool>("hint");
    // 3600 s is one hour; 172799 s is one second short of two days, 172800 s.
    QTest::newRow("day one") << 3600.0 << false;
    QTest::newRow("just under two days") << 172799.0 << false;
    QTest::newRow("three days") << 3 * 86400.0 << true;
}

void MainViewTest::theHintComesTwoDaysAfterTheFirstStartOnce() {
    QFETCH(double, sinceFirstStart);
    QFETCH(bool, hint);
    const double first = Settings::getInstance().getDateWhenAppWasStartedForTheFirstTime();
    QVERIFY(first > 0);
    // The screen reads the current time through this hook, so its time is the first start plus the
    // row's offset.
    MainView::setNowForTesting([=] { return first + sinceFirstStart; });
    addPhotos(3);
    MainView* screen = build(); // 0.3 s in
    QCOMPARE(screen->hasPendingHint(), hint);
    // At 1.9 s from the build no toast yet; at 2.05 s it is there when due, so it appears between
    // those times.
    clock_->advance(1.6);
    QCOMPARE(countChildren<ToastBarView>(screen->top()), 0);
    clock_->advance(0.15);
    QCOMPARE(countChildren<ToastBarView>(screen->top()), hint ? 1 : 0);
    // Showing the hint marks the second page as seen, which is what keeps it from coming again.
    QCOMPARE(Settings::getInstance().hasSeenPixabayView(), hint);
    if (hint) {
        auto* toast = screen->top()->subviews().back();
        // W - 45 = 369 wide and 90 high, centred on the top picture.
        QCOMPARE(toast->frame().size(), QSizeF(W - 45, 90));
        QCOMPARE(toast->center(), QPointF(W / 2, W / 1.455 / 2));
        // 0.6 s more so the toast has settled before the picture is saved.
        clock_->advance(0.6);
        QVERIFY(window_->savePng(qEnvironmentVariable("HALVANE_GRAB_DIR", QDir::tempPath()) + "/main_screen_hint.png", 2.0));
    }
    // The next screen, as at the next start: never again.
    window_->rootView()->subviews().front()->removeFromSuperview();
    auto* again = window_->rootView()->addSubview(
        std::make_unique<MainView>(window_->rootView()->bounds(), lib_->sharedLibrary(), &lib_->images()));
    // Three seconds is well past the 2.05 s the first hint took.
    clock_->advance(3.0);
    QVERIFY(!again->hasPendingHint());
    QCOMPARE(countChildren<ToastBarView>(again->top()), 0);
}

void MainViewTest::theLeftButtonOpensSettingsWhenArticlesAreHidden_data() {
    QTest::addColumn<bool>("hideArticles");
    QTest::newRow("articles hidden: settings") << true;
    QTest::newRow("articles shown: back to them") << false;
}

void MainViewTest::theLeftButtonOpensSettingsWhenArticlesAreHidden() {
    QFETCH(bool, hideArticles);
    Settings::getInstance().setHideEditorialAtStart(hideArticles);
    addPhotos(3);
    MainView* screen = build();
    // The left button's image follows the setting: settings when articles are hidden, the way back
    // otherwise.
    QCOMPARE(QString::fromStdString(screen->editorialButton()->getNormalImageName()),
             hideArticles ? QStringLiteral("toolbar_main_settings") : QStringLiteral("show_editorial"));
    // Both buttons sit in the 60-point strip below the picture, at its middle, W / 1.455 + 30, at
    // 1/7 and 6/7 of the width.
    QCOMPARE(screen->editorialButton()->center(), QPointF(W / 7, W / 1.455 + 30));
    QCOMPARE(screen->cameraButton()->center(), QPointF(6 * W / 7, W / 1.455 + 30));
    tapAt(*window_, screen->editorialButton()->convertPointTo(screen->editorialButton()->bounds().center(), nullptr));
    clock_->advance(0.3);
    QCOMPARE(countChildren<SettingsView>(screen), hideArticles ? 1 : 0);
    if (hideArticles) {
        QCOMPARE(screen->center(), QPointF(W / 2, H / 2));
    } else {
        // With articles shown the screen slides down to 1.5 * H and takes itself out of the
        // window.
        QCOMPARE(screen->center(), QPointF(W / 2, 1.5 * H));
        QVERIFY(screen->superview() == nullptr);
    }
}

void MainViewTest::theCameraButtonAsksForTheCamera() {
    addPhotos(1);
    MainView* screen = build();
    int asked = 0;
    // This test object is the observer's token; it is removed before the count is read, so the
    // post has to happen during the tap itself.
    NotificationCenter::defaultCenter().addObserver(this, "startTheCamera", [&](const Notification&) { ++asked; });
    tapAt(*window_, screen->cameraButton()->convertPointTo(screen->cameraButton()->bounds().center(), nullptr));
    NotificationCenter::defaultCenter().removeObserver(this);
    QCOMPARE(asked, 1);
}

void MainViewTest::theFolderButtonShowsTheAlbumListAndAChoiceChangesTheGrid() {
    // Three photos in two folders, trip with two of them.
    lib_->addPhoto("trip/a.jpg", 1, 300, 200, 10);
    lib_->addPhoto("trip/b.jpg", 2, 300, 200, 20);
    lib_->addPhoto("home/c.jpg", 3, 300, 200, 30);
    MainView* screen = build();
    QCOMPARE(screen->cameraRollView()->allPhotos().size(), size_t(3));
    tapAt(*window_, screen->circleFolder()->center());
    CameraRollFolderView* list = screen->cameraRollFolderView();
    QVERIFY(list);
    QVERIFY(waitUntil([&] { return !list->isListing(); }));
    QCOMPARE(list->center(), QPointF(W / 2, H / 2));
    int trip = -1;
    // Finds the trip section by its title; its row number is not assumed.
    for (int i = 0; i < int(list->sectionFetchResults().size()); ++i)
        if (list->sectionFetchResults()[i].localizedTitle() == "trip") trip = i;
    QVERIFY(trip >= 0);
    list->selectRow(trip);
    // Choosing a row lets go of the list at once: the screen no longer refers to it while it
    // slides down to 0.75 * H, and after 0.3 s it is out of the window.
    QVERIFY(!screen->cameraRollFolderView());
    QCOMPARE(list->center().y(), 0.75 * H);
    // The grid now shows only the two photos in trip.
    QCOMPARE(screen->cameraRollView()->allPhotos().size(), size_t(2));
    clock_->advance(0.3);
    QVERIFY(list->superview() == nullptr);
}

void MainViewTest::aTappedPhotoOpensTheDarkroomAndLeavingBringsTheGridBack() {
    lib_->addPhoto("only.jpg", 7, 600, 400, 100);
    std::vector<std::string> events;
    // Records each analytics event name so the darkroom's start event can be counted.
    MyAnalytics::setListenerForTesting([&](const std::string& e) { events.push_back(e); });
    MainView* screen = build();
    CameraRollView* grid = screen->cameraRollView();
    // Polls until the one cell is laid out and visible, so its frame can be tapped.
    QVERIFY(waitUntil([&] {
        grid->negativeCollectionView()->layoutIfNeeded();
        return !grid->negativeCollectionView()->indexesForVisibleItems().empty();
    }));
    // The cell's frame in window coordinates, whose centre is the tap point.
    const QRectF cell = grid->negativeCollectionView()->convertRectTo(
        grid->negativeCollectionView()->frameForItem(0), nullptr);
    tapAt(*window_, cell.center());
    QVERIFY(waitUntil([&] { return screen->darkroomView() != nullptr; }));
    // Opening: the captions go, the darkroom lies below the photographs.
    QCOMPARE(screen->top()->alpha(), 0.0);
    QCOMPARE(screen->photoLabel()->alpha(), 0.0);
    QCOMPARE(screen->circleFolder()->alpha(), 0.0);
    const auto& children = screen->subviews();
    // A subview's index in the list; a lower index is drawn further below.
    const auto indexOf = [&](View* v) { return std::find(children.begin(), children.end(), v) - children.begin(); };
    QVERIFY(indexOf(screen->darkroomView()) < indexOf(screen->scroll()));
    // The flight lands, the darkroom shows the photograph and the grid hides.
    QVERIFY(waitUntil([&] {
        clock_->advance(0.05);
        return screen->scroll()->alpha() == 0.0;
    }));
    // Exactly one start event, however many polls the flight took.
    QCOMPARE(std::count(events.begin(), events.end(), "START_DARKROOM_FROM_MAIN"), 1L);
    DarkroomView* darkroom = screen->darkroomView();
    QVERIFY(darkroom->asset());
    // The darkroom holds the tapped photo, the only one in the library.
    QCOMPARE(darkroom->asset()->localIdentifier(), grid->allPhotos().front().localIdentifier());
    QCOMPARE(screen->cameraRollView()->alpha(), 0.0);
    QCOMPARE(screen->pixabayView()->alpha(), 0.0);
    QVERIFY(!grid->selectedEnlargedImage());
    QVERIFY(LayerEngine::getInstance().getNegative());

    // Leaving: everything back, the engine empty.
    QPointer<DarkroomView> gone = darkroom;
    // Leaving empties the layer engine and brings every view of the screen back to full alpha.
    darkroom->exitDarkroom();
    QVERIFY(!screen->darkroomView());
    QVERIFY(!LayerEngine::getInstance().getNegative());
    QCOMPARE(LayerEngine::getInstance().getNumberOfLayers(), 0);
    for (View* v : std::initializer_list<View*> {screen->top(), screen->cameraRollView(), screen->pixabayView(),
                                                 screen->circleFolder(), screen->photoLabel(), screen->pixabayLogo(),
                                                 screen->selectedViewLine(), screen->scroll()})
        QCOMPARE(v->alpha(), 1.0);
    QVERIFY(!gone || gone->superview() == nullptr);
    // Someone else's darkroom reaching its picture leaves this screen alone.
    NotificationCenter::defaultCenter().post("hideImageWhenEnteringDarkroom");
    QCOMPARE(screen->scroll()->alpha(), 1.0);
}

void MainViewTest::aRefusedLibraryShowsTheTextAndTheButtonAsksAgain() {
    addPhotos(3);
    // Queues a refusal, clears any earlier answer, and asks once, waiting for the answer before
    // the screen is built, so the screen starts refused.
    TemporaryLibrary::answerLibrary(int(LibraryAccessAnswer::Choice::DontAllow));
    LibraryAuthorization::reset();
    bool answered = false;
    LibraryAuthorization::requestAuthorization([&](AuthorizationStatus) { answered = true; });
    QVERIFY(waitUntil([&] { return answered; }));
    MainView* screen = build();
    QVERIFY(screen->hasUserDeclinePermissionsToPhotoLibrary());
    // Refused, the screen builds no scroll, grid or caption, only the text, its button and the
    // parts on top.
    QVERIFY(!screen->scroll());
    QVERIFY(!screen->cameraRollView());
    QVERIFY(!screen->photoLabel());
    QVERIFY(screen->declinedText());
    QCOMPARE(screen->declinedText()->text(),
             QStringLiteral("Press Settings below and\nallow Halvane to use\nyour photo library."));
    // The text is centred between the picture's bottom and the window's: (284.5 + 896) / 2, about
    // 590.3.
    QCOMPARE(screen->declinedText()->center(), QPointF(W / 2, (W / 1.455 + H) / 2));
    QCOMPARE(screen->declinedButton()->getText(), QStringLiteral("SETTINGS"));
    QVERIFY(screen->topImageView() && screen->cameraButton() && screen->editorialButton());
    // Saved with its file name under HALVANE_GRAB_DIR, or the temporary folder.
    QVERIFY(window_->savePng(qEnvironmentVariable("HALVANE_GRAB_DIR", QDir::tempPath()) + "/main_screen_refused.png", 2.0));

    // The button puts the question again; allowed now, the photographs come.
    TemporaryLibrary::answerLibrary(int(LibraryAccessAnswer::Choice::ChooseFolder), lib_->root());
    tapAt(*window_, screen->declinedButton()->center());
    // The scroll appears asynchronously once the answer arrives.
    QVERIFY(waitUntil([&] { return screen->scroll() != nullptr; }));
    QVERIFY(!screen->declinedText());
    // The grid lists the folder on the library's queue.
    QVERIFY(waitUntil([&] { return !screen->cameraRollView()->isListing(); }));
    QCOMPARE(screen->cameraRollView()->allPhotos().size(), size_t(3));
}

void MainViewTest::grabsTheMainScreen_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void MainViewTest::grabsTheMainScreen() {
    QFETCH(bool, dark);
    Util::setDarkMode(dark);
    // Demo-like: the sample photographs the program's demo library is made of.
    const std::string samples = "/usr/share/backgrounds/mate/nature";
    // Counts the copied sample photographs; with none, 12 generated ones fill the grid instead.
    int n = 0;
    std::filesystem::create_directories(lib_->at("nature"));
    if (std::filesystem::is_directory(samples)) {
        for (const auto& entry : std::filesystem::directory_iterator(samples)) {
            const std::string name = entry.path().filename().string();
            // Only .jpg files without an underscore in their names are used.
            if (entry.path().extension() != ".jpg" || name.find('_') != std::string::npos) continue;
            std::filesystem::copy_file(entry.path(), lib_->at("nature/" + name),
                                       std::filesystem::copy_options::skip_existing);
            ++n;
        }
    }
    if (n == 0) addPhotos(12);
    // The first start is set to now again, so the hint toast is not due.
    Settings::getInstance().setDateWhenAppWasStartedForTheFirstTime();
    MainView* screen = build();
    CameraRollView* grid = screen->cameraRollView();
    // Waits up to 30 until every visible cell has its image and at least one cell is visible.
    QVERIFY(waitUntil([&] {
        CollectionView* c = grid->negativeCollectionView();
        c->layoutIfNeeded();
        for (int i : c->indexesForVisibleItems()) {
            auto* cell = static_cast<CameraRollCell*>(c->cellForItem(i));
            if (!cell || cell->getImage().isNull()) return false;
        }
        return !c->indexesForVisibleItems().empty();
    }, 30));
    clock_->advance(0.3);
    const QString out = qEnvironmentVariable("HALVANE_GRAB_DIR", QDir::tempPath());
    QVERIFY(window_->savePng(out + (dark ? "/main_screen_dark.png" : "/main_screen_light.png"), 2.0));
    const QImage grab = window_->grabImage(1.0);
    // The top picture is a photograph, the strip below it the screen's own colour.
    QVERIFY(!WidgetStyle::almostWhite().isValid() || grab.pixelColor(int(W / 2), int(W / 1.455 + 5)) == WidgetStyle::almostWhite());
    // 400 points is past range(), so the top panel is fully collapsed in this picture.
    grid->negativeCollectionView()->setContentOffset(QPointF(0, 400));
    clock_->advance(0.3);
    QVERIFY(window_->savePng(out + (dark ? "/main_screen_scrolled_dark.png" : "/main_screen_scrolled_light.png"), 2.0));
    // The second page, the stock images.
    screen->scroll()->setContentOffset(QPointF(W, 0));
    clock_->advance(0.3);
    QVERIFY(window_->savePng(out + (dark ? "/main_screen_page2_dark.png" : "/main_screen_page2_light.png"), 2.0));
}

QTEST_MAIN(MainViewTest)
#include "MainViewTest.moc"
