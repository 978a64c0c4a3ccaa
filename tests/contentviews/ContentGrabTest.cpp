/*
 * Draws the article list, an open article, the dark appearance and the stock-image page into PNG
 * files for a person to look at. Each picture gets only coarse checks: sampled regions must hold
 * enough distinct colours not to be blank, one backdrop pixel must be black, and nothing may be
 * fetched without a key. Each test gets its own temporary home, a fake fetcher and a response
 * cache made with an empty path. A manual animation clock moves animations forward, so every grab
 * is taken at a fixed point in time. The program's dispatch is installed once before all tests.
 */
#include <QtTest>

#include <memory>

#include "content/EditorialManager.h"
#include "content/EditorialSelectorView.h"
#include "content/EditorialToolbar.h"
#include "content/EditorialView.h"
#include "content/PixabayCell.h"
#include "content/PixabayView.h"
#include "content/UrlResponseCache.h"
#include "contentviews/ContentViewsSupport.h"
#include "contentviews/PixabayTestService.h"
#include "foundation/Util.h"
#include "platform/NotificationCenter.h"
#include "platform/views/CollectionView.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/ScrollView.h"
#include "platform/views/TextView.h"
#include "platform/views/Window.h"

using namespace halvane;
using namespace halvane::contenttest;

namespace {

// How many distinct colours a region of the picture holds (sampled): a
// region with content has many, an empty one a handful.
int coloursIn(const QImage& image, const QRect& region) {
    // Samples every third pixel in each direction. The loops stop before QRect's bottom() and
    // right(), so the last row and column are left out. For example, QRect(40, 120, 330, 250)
    // yields 110 × 83 samples.
    QSet<QRgb> colours;
    for (int y = region.top(); y < region.bottom(); y += 3)
        for (int x = region.left(); x < region.right(); x += 3) colours.insert(image.pixel(x, y));
    return colours.size();
}

} // namespace

// The screens drawn to PNG (build/tests/contentviews-grabs) to be looked at.
class ContentGrabTest : public QObject {
    Q_OBJECT

private:
    // Created in init and destroyed in cleanup, so settings and files do not carry over from one
    // test to the next.
    std::unique_ptr<TempHome> home;

private slots:
    void initTestCase() { installProgramServices(); }
    void init() { home = std::make_unique<TempHome>(); }
    void cleanup() { home.reset(); }

    void articleListAndArticle() {
        EditorialManager::Options options;
        options.fetcher = std::make_shared<FakeFetcher>();
        options.cache = std::make_shared<UrlResponseCache>("");
        auto manager = EditorialManager::create(options);
        manager->loadIncludedEditorialFromApp();
        // The list is only built once no preparation is pending; otherwise it could show fewer
        // cards.
        QVERIFY(pumpUntil([&] { return manager->pendingPreparations() == 0; }));

        ManualAnimationClock clock;
        Window window;
        View* root = window.rootView();
        auto* list = root->addSubview(std::make_unique<EditorialSelectorView>(root->bounds(), manager.get()));
        const double h = EditorialToolbar::getHeight();
        // The bar sits along the bottom edge of the 414x896 window.
        auto* bar = root->addSubview(std::make_unique<EditorialToolbar>(QRectF(0, 896 - h, 414, h)));
        // The article screen moves its toolbar away while an article is open.
        NotificationCenter::defaultCenter().addObserver(this, "showOrHideMainToolbar", [bar](const Notification& n) {
            // The notification's object is a bool meaning "shown", so the bar is hidden when it is
            // false. std::any_cast throws if the object holds anything else.
            bar->setHidden(!std::any_cast<bool>(n.object));
        });
        QImage grab = window.grabImage(1.0);
        QVERIFY(window.savePng(grabPath("article-list.png"), 1.0));
        // More than 50 sampled colours where the first card's picture is drawn, so a flat or empty
        // area fails.
        QVERIFY(coloursIn(grab, QRect(40, 120, 330, 250)) > 50); // the first card's picture

        // A tap in the middle of the first card opens its article.
        tapAt(window, QPointF(207, 200));
        EditorialView* article = list->openEditorialView();
        QVERIFY(article);
        // The open duration finishes the growing animation, and the extra quarter second lets the
        // blocks fade in before the grab.
        clock.advance(EditorialSelectorView::openSeconds);
        clock.advance(0.25);
        grab = window.grabImage(1.0);
        QVERIFY(window.savePng(grabPath("article.png"), 1.0));
        QVERIFY(coloursIn(grab, QRect(30, 440, 350, 300)) > 20); // the first text block
        // Scrolls 700 points down so the next grab shows the body further into the article.
        article->scroll()->setContentOffset(QPointF(0, 700));
        clock.advance(0.25);
        QVERIFY(window.savePng(grabPath("article-body.png"), 1.0));
        // The observer's lambda holds a raw pointer to the bar, which dies with the window. It is
        // removed so that no later post reaches it.
        NotificationCenter::defaultCenter().removeObserver(this);
    }

    void articleInTheDarkAppearance() {
        EditorialManager::Options options;
        options.fetcher = std::make_shared<FakeFetcher>();
        options.cache = std::make_shared<UrlResponseCache>("");
        auto manager = EditorialManager::create(options);
        manager->loadIncludedEditorialFromApp();
        QVERIFY(pumpUntil([&] { return manager->pendingPreparations() == 0; }));
        // Dark mode is program-wide. It is switched back off before the checks, so a failing
        // QCOMPARE cannot leave it on for later tests.
        Util::setDarkMode(true);
        ManualAnimationClock clock;
        Window window;
        // Takes the second prepared article; at() throws if fewer than two are ready.
        auto editorial = manager->getAllEditorialsThatContainsAllData().at(1);
        auto* article = window.rootView()->addSubview(
            std::make_unique<EditorialView>(window.rootView()->bounds(), editorial, 0.0));
        // The view is built directly rather than opened from a card, so the rest of the article is
        // shown explicitly, and the clock then lets it fade in.
        article->showRestOfEditorialInformation();
        clock.advance(0.25);
        article->scroll()->setContentOffset(QPointF(0, 300));
        const QImage grab = window.grabImage(1.0);
        QVERIFY(window.savePng(grabPath("article-dark.png"), 1.0));
        Util::setDarkMode(false);
        // Pixel (2, 880) lies near the bottom-left corner, which should show the backdrop.
        QCOMPARE(QColor(grab.pixel(2, 880)), QColor(Qt::black)); // the black backdrop
        QVERIFY(coloursIn(grab, QRect(30, 300, 350, 400)) > 10); // light text on it
    }

    void stockImagesWithResults() {
        PixabayTestService service;
        // Gives the fake service one page to answer; the wait below expects it to produce 14
        // objects.
        service.answerPage(service.editors(1), 0, 14, 320);
        ManualAnimationClock clock;
        Window window;
        auto* page = window.rootView()->addSubview(std::make_unique<PixabayView>(window.rootView()->bounds()));
        page->initGraphics();
        page->parseInitialEditorialImages();
        QVERIFY(pumpUntil([&] { return page->pixabayObjects().size() == 14; }));
        CollectionView* grid = page->mediaCollectionView();
        grid->layoutIfNeeded();
        // Waits until every visible cell has its picture, so the grab does not catch cells still
        // loading.
        QVERIFY(pumpUntil([&] {
            for (int i : grid->indexesForVisibleItems())
                if (qobject_cast<PixabayCell*>(grid->cellForItem(i))->getImage().isNull()) return false;
            return true;
        }));
        // A download under way in the second cell.
        qobject_cast<PixabayCell*>(grid->cellForItem(1))->showDownloadPercentage(0.6);
        const QImage grab = window.grabImage(1.0);
        QVERIFY(window.savePng(grabPath("stock-images.png"), 1.0));
        // More than 100 colours across the grid area shows the pictures were drawn.
        QVERIFY(coloursIn(grab, QRect(0, 80, 414, 700)) > 100);
    }

    void stockImagesWithoutAKey() {
        // The test's name says this service runs without a key. The page should then show its
        // disabled text instead of results.
        PixabayTestService service(false);
        ManualAnimationClock clock;
        Window window;
        auto* page = window.rootView()->addSubview(std::make_unique<PixabayView>(window.rootView()->bounds()));
        page->initGraphics();
        page->parseInitialEditorialImages();
        const QImage grab = window.grabImage(1.0);
        QVERIFY(window.savePng(grabPath("stock-images-no-key.png"), 1.0));
        const QRect text = page->disabledText()->frame().toRect();
        // Samples only inside the disabled text's frame; more than 3 colours means the text was
        // drawn.
        QVERIFY(coloursIn(grab, text) > 3);
        // No request of any kind reached the fetcher.
        QCOMPARE(service.fetcher->total(), 0);
    }
};

QTEST_MAIN(ContentGrabTest)
#include "ContentGrabTest.moc"
