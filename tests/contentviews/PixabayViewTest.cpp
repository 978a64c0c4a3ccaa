/*
 * Tests the stock-image page against the fake service: the disabled page without a key, paging
 * through the editors' choice, searching, choosing a picture, stopping or failing its download,
 * and the cell's download ring. Each test builds a PixabayTestService first, because its
 * constructor points the parser's default environment, the shared fetcher and the cache at the
 * fake before the page exists. It then builds a ManualAnimationClock and a Window, and adds the
 * page through showPage. Animations move only when a test calls clock.advance, while network
 * answers arrive during pumpUntil or pumpFor. init and cleanup give every test a fresh TempHome.
 */
#include <QLineEdit>
#include <QtTest>

#include <memory>

#include "content/PixabayCell.h"
#include "content/PixabayView.h"
#include "contentviews/ContentViewsSupport.h"
#include "contentviews/PixabayTestService.h"
#include "foundation/MyAnalytics.h"
#include "foundation/Util.h"
#include "platform/views/CollectionView.h"
#include "platform/views/ImageView.h"
#include "platform/views/Label.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/TextField.h"
#include "platform/views/TextView.h"
#include "platform/views/Window.h"
#include "widgets/MyButton.h"

using namespace halvane;
using namespace halvane::contenttest;

namespace {

// The main screen as the page sees it.
class FakeParent : public QObject, public PixabayViewParent {
public:
    // Counts the calls, so the tests can check that the darkroom opens exactly once for each
    // chosen picture.
    void showDarkroomWithoutImage() override { ++darkroomShown; }
    // Keeps every handed-over bitmap and counts the calls that came with an asset; stock pictures
    // are expected to come without one.
    void startDevelopImage(const BitmapRef& image, const std::optional<PhotoAsset>& asset) override {
        images.push_back(image);
        withAsset += asset ? 1 : 0;
    }
    // Both heights are fixed numbers, so the page's layout, and the expected frames the tests
    // compute from fixed numbers, stay the same from run to run.
    double darkroomToolbarHeight() const override { return 90; }
    double filmToolbarHeight() const override { return 80; }
    int darkroomShown = 0;
    int withAsset = 0;
    std::vector<BitmapRef> images;
};

// While an Events object lives, every analytics event name is appended to names. The destructor
// clears the listener so that later code never writes into a vector that is gone.
struct Events {
    Events() { MyAnalytics::setListenerForTesting([this](const std::string& e) { names.push_back(e); }); }
    ~Events() { MyAnalytics::setListenerForTesting({}); }
    std::vector<std::string> names;
};

} // namespace

class PixabayViewTest : public QObject {
    Q_OBJECT

private:
    // Made in init and reset in cleanup, so each test starts with an empty home.
    std::unique_ptr<TempHome> home;

    // The root view takes ownership of the page, and the raw pointer stays valid while the window
    // lives. The parent is set before initGraphics, and a null parent is allowed.
    PixabayView* showPage(Window& window, FakeParent* parent = nullptr) {
        auto* page = window.rootView()->addSubview(std::make_unique<PixabayView>(window.rootView()->bounds()));
        page->setParent(parent);
        page->initGraphics();
        return page;
    }
    // Puts the bottom of the visible area at the given fraction of the content height. For
    // example, with content 2000 high and a grid 786 high, 1.0 gives offset 1214, the very end,
    // and 0.95 gives 1114, which is 100 short of it.
    static void scrollTo(CollectionView* grid, double fractionOfContent) {
        grid->setContentOffset(QPointF(0, fractionOfContent * grid->contentSize().height() - grid->height()));
    }
    // Passing nullptr converts into window coordinates, which is what tapAt expects.
    static QPointF cellCentreInWindow(CollectionView* grid, int index) {
        return grid->convertPointTo(grid->frameForItem(index).center(), nullptr);
    }
    // The editors' first page asked for, its hits listed and their thumbnails shown.
    static bool firstPageShown(PixabayView* page, size_t hits) {
        // Layout is forced between the two waits so that the set of visible items exists before
        // the thumbnails are checked.
        page->parseInitialEditorialImages();
        if (!pumpUntil([&] { return page->pixabayObjects().size() == hits; })) return false;
        page->mediaCollectionView()->layoutIfNeeded();
        return pumpUntil([&] { return thumbnailsShown(page); });
    }
    // An empty set of visible items counts as shown; any visible cell that is missing or has no
    // image makes this false.
    static bool thumbnailsShown(PixabayView* page) {
        for (int i : page->mediaCollectionView()->indexesForVisibleItems()) {
            auto* cell = qobject_cast<PixabayCell*>(page->mediaCollectionView()->cellForItem(i));
            if (!cell || cell->getImage().isNull()) return false;
        }
        return true;
    }

private slots:
    // Runs once, before any test.
    void initTestCase() { installProgramServices(); }
    void init() { home = std::make_unique<TempHome>(); }
    void cleanup() { home.reset(); }

    // An empty key must leave the page without a grid or a search bar, with help text naming the
    // config file, the key entry and the environment variable.
    void withoutAKeyThePageExplainsItselfAndAsksNothing() {
        PixabayTestService service(false);
        ManualAnimationClock clock;
        Window window;
        auto* page = showPage(window);
        QVERIFY(!page->isEnabled());
        QVERIFY(page->disabledText());
        const QString text = page->disabledText()->text();
        QVERIFY(text.contains("~/.config/halvane/halvane.conf"));
        QVERIFY(text.contains("pixabay_key="));
        QVERIFY(text.contains("HALVANE_PIXABAY_KEY"));
        QVERIFY(!page->mediaCollectionView());
        QVERIFY(!page->searchBg());
        page->parseInitialEditorialImages();
        page->search();
        // Gives any request time to go out, so a fetch total of zero means the page asked for
        // nothing.
        pumpFor(0.2);
        QCOMPARE(service.fetcher->total(), 0);
        QVERIFY(page->pixabayObjects().empty());
    }

    void pagesOneAtATimeOnlyAfterTheBand() {
        PixabayTestService service;
        // Pages 1 to 3 answer hits 0–19, 20–39 and 40–59. Pages 2 and 3 are held so their waiting
        // state can be seen, and page 4 is never answered.
        for (int page = 1; page <= 3; ++page) service.answerPage(service.editors(page), (page - 1) * 20, 20);
        service.fetcher->hold(service.editors(2));
        service.fetcher->hold(service.editors(3));
        ManualAnimationClock clock;
        Window window;
        auto* page = showPage(window);
        CollectionView* grid = page->mediaCollectionView();
        // The grid starts 65 down and is 110 shorter than the 896-high window, so it is 786 high.
        QCOMPARE(grid->frame(), QRectF(0, 65, 414, 896 - 110));
        page->parseInitialEditorialImages();
        // The second call must not ask again; the count of one request below checks this.
        page->parseInitialEditorialImages(); // once only
        QVERIFY(pumpUntil([&] { return page->pixabayObjects().size() == 20; }));
        QCOMPARE(service.fetcher->count(service.editors(1)), 1);
        grid->layoutIfNeeded();

        // At 0.95 the view is still short of the end, so no next page is requested.
        scrollTo(grid, 0.95); // short of the end: nothing
        pumpFor(0.05);
        QCOMPARE(service.fetcher->count(service.editors(2)), 0);
        scrollTo(grid, 1.0);
        QVERIFY(pumpUntil([&] { return service.fetcher->isWaiting(service.editors(2)); }));
        QCOMPARE(page->currentPage(), 2);
        QVERIFY(page->isLoadingNextPage());
        // Small moves while resting at the end, with page 2 still loading, must not start another
        // request.
        grid->setContentOffset(grid->contentOffset() - QPointF(0, 1)); // moving about at the end: nothing more
        grid->setContentOffset(grid->contentOffset() + QPointF(0, 1));
        service.fetcher->release(service.editors(2));
        QVERIFY(pumpUntil([&] { return page->pixabayObjects().size() == 40; }));
        QCOMPARE(grid->numberOfItems(), 40);
        // Hit n gets id 1000 + n, so the first hit of page 2 is 1020.
        QCOMPARE(page->pixabayObjects()[20].imageId, "1020");

        // Landing on the new end straight after a load does not count. A further page needs the
        // scroll to pass back through the band near the end (0.85 is inside it) and then reach the
        // end again.
        scrollTo(grid, 1.0); // the new end, without passing the band: nothing
        pumpFor(0.05);
        QCOMPARE(service.fetcher->count(service.editors(3)), 0);
        scrollTo(grid, 0.85); // through the band, then to the end
        QVERIFY(!page->isLoadingNextPage());
        scrollTo(grid, 1.0);
        QVERIFY(pumpUntil([&] { return service.fetcher->isWaiting(service.editors(3)); }));
        scrollTo(grid, 0.85); // band and end again while page 3 is on its way: still one page at a time
        scrollTo(grid, 1.0);
        pumpFor(0.05);
        QCOMPARE(service.fetcher->count(service.editors(4)), 0);
        service.fetcher->release(service.editors(3));
        QVERIFY(pumpUntil([&] { return page->pixabayObjects().size() == 60; }));
        QCOMPARE(page->currentPage(), 3);

        // Page 4 fails: the grid and the page number stay as they were.
        scrollTo(grid, 0.85);
        scrollTo(grid, 1.0);
        // Page 4 has no answer, so its fetch fails; the wait ends once it was asked exactly once
        // and fetching has stopped.
        QVERIFY(pumpUntil([&] { return service.fetcher->count(service.editors(4)) == 1 && !page->isFetching(); }));
        QCOMPARE(page->pixabayObjects().size(), size_t(60));
        QCOMPARE(grid->numberOfItems(), 60);
        QCOMPARE(page->currentPage(), 3);

        // Only addresses containing "/api/" are kept, which leaves out the cdn thumbnails. The
        // list must hold each page exactly once, in order.
        std::vector<std::string> asked;
        for (const auto& url : service.fetcher->requests())
            if (url.find("/api/") != std::string::npos) asked.push_back(url);
        QCOMPARE(asked, (std::vector<std::string>{service.editors(1), service.editors(2), service.editors(3),
                                                  service.editors(4)}));
    }

    void searchingTypedTermsAndTheEmptyTerm() {
        PixabayTestService service;
        service.answerPage(service.editors(1), 0, 6);
        // The search answers hits 100–102, so the first id is 1100, which tells it apart from the
        // editors' 1000.
        service.answerPage(service.query("red fox", 1), 100, 3);
        ManualAnimationClock clock;
        Window window;
        auto* page = showPage(window);
        page->parseInitialEditorialImages();
        QVERIFY(pumpUntil([&] { return page->pixabayObjects().size() == 6; }));

        QLineEdit* edit = page->textView()->lineEdit();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Clicking the centre of the text view makes it first responder; the window must be
        // exposed first for the click to land.
        QTest::mouseClick(window.viewport(), Qt::LeftButton, {},
                          page->textView()->convertPointTo(page->textView()->bounds().center(), nullptr).toPoint());
        QVERIFY(page->textView()->isFirstResponder());
        // A quarter second lets the magnifier's fade finish before its alpha is checked.
        clock.advance(0.25);
        QCOMPARE(page->searchImage()->presentedAlpha(), 0.0); // the magnifier makes way
        QTest::keyClicks(window.viewport(), "red fox");
        clock.advance(0.25);
        QCOMPARE(page->deleteTextButton()->presentedAlpha(), 1.0);
        QTest::keyClick(window.viewport(), Qt::Key_Return);
        QCOMPARE(edit->text(), QString("red fox"));
        QCOMPARE(page->lastSearch(), "red fox");
        QVERIFY(!page->textView()->isFirstResponder()); // the keyboard goes away
        // The list is emptied as soon as Return is pressed, before the fetcher answers.
        QVERIFY(page->pixabayObjects().empty()); // reset before the answer
        QVERIFY(pumpUntil([&] { return page->pixabayObjects().size() == 3; }));
        QCOMPARE(page->pixabayObjects()[0].imageId, "1100");
        QCOMPARE(service.fetcher->count(service.query("red fox", 1)), 1);
        QCOMPARE(page->currentPage(), 1);

        // The clear button empties the field; the results stay.
        const QPointF clear = page->deleteTextButton()->convertPointTo(
            page->deleteTextButton()->bounds().center(), nullptr);
        // Clearing only empties the field; it starts no search, so the three results stay.
        tapAt(window, clear);
        QCOMPARE(edit->text(), QString());
        QCOMPARE(page->pixabayObjects().size(), size_t(3));
        // An empty search shows the editors' choice from page 1 again (today's copy).
        page->textView()->becomeFirstResponder();
        // Return on the empty field sets lastSearch to "" and shows the editors' page 1 again.
        QTest::keyClick(window.viewport(), Qt::Key_Return);
        QCOMPARE(page->lastSearch(), "");
        QVERIFY(pumpUntil([&] { return page->pixabayObjects().size() == 6; }));
        QCOMPARE(page->pixabayObjects()[0].imageId, "1000");
        // The count stays at one, so the empty search is served without a second request for page
        // 1.
        QCOMPARE(service.fetcher->count(service.editors(1)), 1);

        // A typed term that looks like more of the query stays one encoded term.
        service.answerPage(service.query("a&key=x b", 1), 200, 2);
        page->textView()->becomeFirstResponder();
        QTest::keyClicks(window.viewport(), "a&key=x b");
        QTest::keyClick(window.viewport(), Qt::Key_Return);
        QVERIFY(pumpUntil([&] { return page->pixabayObjects().size() == 2; }));
        // Percent-encoding turns & into %26, = into %3D and the space into %20, so the typed text
        // cannot add query fields.
        QVERIFY(service.query("a&key=x b", 1).find("q=a%26key%3Dx%20b&page=1") != std::string::npos);
        QCOMPARE(service.fetcher->count(service.query("a&key=x b", 1)), 1);
    }

    // With no parent, nothing takes the picture; once the flight ends, the grid is back at full
    // alpha and the flying image is gone.
    void withoutAParentThePageComesBackAfterTheFlight() {
        PixabayTestService service;
        service.answerPage(service.editors(1), 0, 2);
        service.answerLarge(0);
        ManualAnimationClock clock;
        Window window;
        auto* page = showPage(window);
        page->parseInitialEditorialImages();
        QVERIFY(pumpUntil([&] { return page->pixabayObjects().size() == 2; }));
        page->mediaCollectionView()->layoutIfNeeded();
        tapAt(window, cellCentreInWindow(page->mediaCollectionView(), 0));
        QVERIFY(pumpUntil([&] { return page->fullNegativeImage() != nullptr; }));
        // Advancing by exactly flightSeconds finishes the flight.
        clock.advance(PixabayView::flightSeconds);
        QCOMPARE(page->mediaCollectionView()->alpha(), 1.0);
        QVERIFY(!page->selectedEnlargedImage());
    }

    void aChosenPictureDownloadsWithARingFliesAndIsHandedOverOnce() {
        PixabayTestService service;
        service.answerPage(service.editors(1), 0, 4);
        service.answerLarge(0);
        // Holding the large picture keeps the download open so its ring can be observed.
        service.fetcher->hold(PixabayTestService::large(0));
        ManualAnimationClock clock;
        Window window;
        FakeParent parent;
        Events events;
        auto* page = showPage(window, &parent);
        QVERIFY(firstPageShown(page, 4));
        CollectionView* grid = page->mediaCollectionView();

        tapAt(window, cellCentreInWindow(grid, 0));
        auto* cell = qobject_cast<PixabayCell*>(grid->cellForItem(0));
        QCOMPARE(page->selectedCell(), cell);
        QVERIFY(page->isDownloading());
        QVERIFY(pumpUntil([&] { return cell->circle() != nullptr; }));
        // While the download is held, the test expects the ring at one half, give or take 0.01.
        QVERIFY(qAbs(cell->ringFraction() - 0.5) < 0.01);
        QCOMPARE(parent.darkroomShown, 0);
        service.fetcher->release(PixabayTestService::large(0));
        QVERIFY(pumpUntil([&] { return parent.darkroomShown == 1; }));
        QVERIFY(!cell->circle());

        // The picture flies from the cell's picture to where the darkroom shows it.
        ImageView* flying = page->selectedEnlargedImage();
        QVERIFY(flying);
        const QRectF start = page->selectedCellFrame();
        const QRectF cellRect = cell->convertRectTo(cell->bounds(), page);
        // The flight starts at the frame of the cell's picture, converted into the page's
        // coordinates.
        QCOMPARE(start.topLeft(), cellRect.topLeft() + cell->getImageFrame().topLeft());
        QCOMPARE(flying->presentedFrame(), start);
        const QSize large = PixabayTestService::sizeOf(0) * 2;
        // The large picture is 640×427 doubled, so 1280×854, fitted into 414 wide and 896 − 10 −
        // 100 = 786 high. Fitting by the limiting side gives 414×276.2, and top = 448 − 108/2 −
        // 138.1 − 16 ≈ 239.9, with left 0.
        const Util::Size fits = Util::getSizeThatFitsInCGSize({double(large.width()), double(large.height())},
                                                              {414.0, 896.0 - 10 - 100});
        const double top = 896 / 2.0 - (0 - 32 + 60 + 80) / 2.0 - fits.height / 2.0 - 16;
        QCOMPARE(flying->frame(), QRectF((414 - fits.width) / 2.0, top, fits.width, fits.height));
        // Nothing is handed over until the flight ends.
        QVERIFY(parent.images.empty());
        clock.advance(PixabayView::flightSeconds);
        QCOMPARE(parent.images.size(), size_t(1));
        QCOMPARE(parent.images[0]->width(), large.width());
        QCOMPARE(parent.withAsset, 0);
        // Exactly one analytics event is sent for the chosen picture.
        QCOMPARE(events.names, std::vector<std::string>{"USED_PIXABAY_IMAGE"});
        // The grid and the search bar have faded out behind the picture.
        QCOMPARE(grid->presentedAlpha(), 0.0);
        QCOMPARE(page->searchBg()->presentedAlpha(), 0.0);

        // Back from the darkroom.
        page->restoreViewAfterSelectedImageHasBeenSelected();
        QCOMPARE(grid->alpha(), 1.0);
        QCOMPARE(page->searchBg()->alpha(), 1.0);
        // The wait's result is not checked here; the next line checks the outcome.
        pumpUntil([&] { return flying == nullptr || page->selectedEnlargedImage() == nullptr; }, 1.0);
        QVERIFY(!page->selectedEnlargedImage());

        // Chosen again: from the cache (decoded off the screen's thread), no
        // ring, no second download.
        tapAt(window, cellCentreInWindow(grid, 0));
        // The second choice opens the darkroom again without a ring; the fetch count below stays
        // at one, so the picture came from the cache.
        QVERIFY(pumpUntil([&] { return parent.darkroomShown == 2; }));
        QVERIFY(!cell->circle());
        clock.advance(PixabayView::flightSeconds);
        QCOMPARE(parent.images.size(), size_t(2));
        QCOMPARE(service.fetcher->count(PixabayTestService::large(0)), 1);
    }

    // A second choice cancels the first download, and only the second picture reaches the parent.
    void aSecondChoiceStopsTheFirstDownloadAndOnlyItsPictureIsHandedOver() {
        PixabayTestService service;
        service.answerPage(service.editors(1), 0, 4);
        service.answerLarge(0);
        service.answerLarge(1);
        service.fetcher->hold(PixabayTestService::large(0));
        ManualAnimationClock clock;
        Window window;
        FakeParent parent;
        auto* page = showPage(window, &parent);
        QVERIFY(firstPageShown(page, 4));
        CollectionView* grid = page->mediaCollectionView();

        tapAt(window, cellCentreInWindow(grid, 0));
        auto* first = qobject_cast<PixabayCell*>(grid->cellForItem(0));
        QVERIFY(pumpUntil([&] { return first->circle() != nullptr; }));
        tapAt(window, cellCentreInWindow(grid, 1));
        // The tap on the second cell removes the first cell's ring at once, before any pumping.
        QVERIFY(!first->circle()); // the first download stopped with its ring
        QVERIFY(pumpUntil([&] { return parent.darkroomShown == 1; }));
        clock.advance(PixabayView::flightSeconds);
        QCOMPARE(parent.images.size(), size_t(1));
        // Hit 1 is 427×640, so its large picture is 854 wide, which tells it apart from hit 0's
        // 1280.
        QCOMPARE(parent.images[0]->width(), PixabayTestService::sizeOf(1).width() * 2);

        // The first answer still comes, and is dropped.
        service.fetcher->release(PixabayTestService::large(0));
        // The wait ends once the fake has delivered; pumpFor then gives any late handling time to
        // show itself.
        QVERIFY(pumpUntil([&] { return !service.fetcher->isWaiting(PixabayTestService::large(0)); }));
        pumpFor(0.1);
        QCOMPARE(parent.darkroomShown, 1);
        QCOMPARE(parent.images.size(), size_t(1));
        QVERIFY(!first->circle());
    }

    void leavingThePageStopsTheChosenDownload() {
        PixabayTestService service;
        service.answerPage(service.editors(1), 0, 4);
        service.answerLarge(0);
        service.fetcher->hold(PixabayTestService::large(0));
        ManualAnimationClock clock;
        Window window;
        FakeParent parent;
        auto* page = showPage(window, &parent);
        QVERIFY(firstPageShown(page, 4));
        CollectionView* grid = page->mediaCollectionView();

        tapAt(window, cellCentreInWindow(grid, 0));
        auto* cell = qobject_cast<PixabayCell*>(grid->cellForItem(0));
        QVERIFY(pumpUntil([&] { return cell->circle() != nullptr; }));
        // Leaving must stop the download and remove its ring at once.
        page->leave();
        QVERIFY(!page->isDownloading());
        QVERIFY(!cell->circle());
        service.fetcher->release(PixabayTestService::large(0));
        QVERIFY(pumpUntil([&] { return !service.fetcher->isWaiting(PixabayTestService::large(0)); }));
        pumpFor(0.1);
        QCOMPARE(parent.darkroomShown, 0);
        // Leaving keeps the hits and thumbnails that had already arrived.
        QVERIFY(page->pixabayObjects().size() == 4); // what had come stays
        QVERIFY(thumbnailsShown(page));
    }

    void aFailedDownloadShowsTheNoticeAndLeavesThePage() {
        PixabayTestService service;
        // With no answers for the large pictures, choosing one makes its download fail.
        service.answerPage(service.editors(1), 0, 4); // large pictures unanswered
        ManualAnimationClock clock;
        Window window;
        FakeParent parent;
        auto* page = showPage(window, &parent);
        page->parseInitialEditorialImages();
        QVERIFY(pumpUntil([&] { return page->pixabayObjects().size() == 4; }));
        CollectionView* grid = page->mediaCollectionView();
        grid->layoutIfNeeded();

        tapAt(window, cellCentreInWindow(grid, 1));
        QVERIFY(pumpUntil([&] { return page->notice() != nullptr; }));
        auto* notice = qobject_cast<Label*>(page->notice());
        QVERIFY(notice);
        QCOMPARE(notice->text(), QString("NO INTERNET"));
        // The notice is inset 30 on each side and 90 tall, centred at y = (896 − 90) / 2 = 403; a
        // corner radius of 45, half its height, rounds its ends.
        QCOMPARE(notice->frame(), QRectF(30, (896 - 90) / 2.0, 414 - 60, 90));
        QCOMPARE(notice->backgroundColor(), QColor(Qt::yellow));
        QCOMPARE(notice->cornerRadius(), 45.0);
        // The notice fades in, holds for noticeSeconds, then fades out, each step checked after
        // its own clock advance.
        clock.advance(PixabayView::noticeFadeSeconds);
        QCOMPARE(notice->presentedAlpha(), 1.0);
        clock.advance(PixabayView::noticeSeconds);
        QCOMPARE(notice->presentedAlpha(), 1.0);
        clock.advance(PixabayView::noticeFadeSeconds);
        QCOMPARE(notice->presentedAlpha(), 0.0);
        // The notice is removed after fading, within up to two seconds.
        QVERIFY(pumpUntil([&] { return page->notice() == nullptr; }, 2.0));
        QCOMPARE(parent.darkroomShown, 0);
        QCOMPARE(page->pixabayObjects().size(), size_t(4));
        QCOMPARE(grid->alpha(), 1.0);
        auto* cell = qobject_cast<PixabayCell*>(grid->cellForItem(1));
        QVERIFY(!cell->circle());
    }

    // Tests a cell on its own, with no page around it.
    void aRingShowsInAReusedCellAndGoesAboveNinetyNinePercent() {
        PixabayCell cell(QRectF(0, 0, 180, 120));
        cell.showDownloadPercentage(0.3);
        QVERIFY(cell.circle());
        QCOMPARE(cell.ringFraction(), 0.3);
        // prepareForReuse removes the ring, and the next progress call makes a new one.
        cell.prepareForReuse();
        QVERIFY(!cell.circle());
        cell.showDownloadPercentage(0.6);
        QCOMPARE(cell.ringFraction(), 0.6);
        // At 0.995, above ninety-nine percent, the ring is taken away.
        cell.showDownloadPercentage(0.995);
        QVERIFY(!cell.circle());
    }
};

// QTEST_MAIN creates the application and runs the private slots in order; the moc include is
// needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(PixabayViewTest)
#include "PixabayViewTest.moc"
