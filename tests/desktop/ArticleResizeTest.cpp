// The article screen over a window resize: an open article is set again for
// the new width exactly as one opened at that size, the reader keeps the place
// they had reached, and the list behind it keeps its top card; closing goes
// back to where the card lies now.

#include <QtTest>

#include <memory>

#include "PhotoBrowserSupport.h"
#include "ResizeTestSupport.h"
#include "content/EditorialManager.h"
#include "content/EditorialSelectorView.h"
#include "content/EditorialToolbar.h"
#include "content/EditorialView.h"
#include "content/UrlFetcher.h"
#include "content/UrlResponseCache.h"
#include "foundation/Settings.h"
#include "platform/qt/QtDispatch.h"
#include "platform/views/CollectionView.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/ScrollView.h"
#include "platform/views/Window.h"
#include "shell/MainEditorialView.h"

using namespace halvane;
using namespace halvane::test;

namespace {

// Every fetch fails with an error, so the only articles are those loaded from the app.
class NoNetwork : public ImmediateUrlFetcher {
public:
    FetchResult fetch(const FetchRequest&) override {
        FetchResult result;
        result.error = "no network in tests";
        return result;
    }
};

// The part of the article at the top of the sight and how far into it.
std::pair<int, double> readingPlace(EditorialView* article) {
    // The parts are the main image followed by the blocks in order. The first part whose bottom
    // lies below the offset is returned with the fraction scrolled into it. Example: image 0–300
    // and a block 300–600 at y 400 give (1, 1/3). If every part is above the offset, the result is
    // (-1, 0).
    const double y = article->scroll()->contentOffset().y();
    std::vector<View*> parts {article->mainImageView()};
    parts.insert(parts.end(), article->blocks().begin(), article->blocks().end());
    for (int i = 0; i < int(parts.size()); ++i) {
        const QRectF frame = parts[size_t(i)]->frame();
        if (frame.bottom() > y) return {i, (y - frame.top()) / frame.height()};
    }
    return {-1, 0.0};
}

} // namespace

class ArticleResizeTest : public QObject {
    Q_OBJECT
private slots:
    // Installed once for the whole test case, before any test function runs.
    void initTestCase() { QtDispatchBackend::install(); }
    void init();
    void cleanup();

    void theOpenArticleLaysOutAsAFreshStartAndKeepsItsPlace();
    void theListKeepsItsTopCardAndTheToolbarItsPlace();
    void grabArticle_data();
    void grabArticle();

private:
    MainEditorialView* build(QSize size);
    EditorialView* openArticle(int index);
    void resizeTo(QSize size);
    CollectionView* cards() const { return screen_->editorialView()->editorialCollectionView(); }

    std::unique_ptr<TemporaryLibrary> lib_;
    std::unique_ptr<ManualAnimationClock> clock_;
    std::unique_ptr<Window> window_;
    std::shared_ptr<EditorialManager> articles_;
    MainEditorialView* screen_ = nullptr;
};

void ArticleResizeTest::init() {
    lib_ = std::make_unique<TemporaryLibrary>();
    clock_ = std::make_unique<ManualAnimationClock>();
    // A zero inset, so toolbar frames sit exactly at the window's bottom edge in the comparisons
    // below.
    Settings::getInstance().setInsetHeight(0);
    EditorialManager::Options options;
    options.fetcher = std::make_shared<NoNetwork>();
    options.cache = std::make_shared<UrlResponseCache>("");
    articles_ = EditorialManager::create(options);
    articles_->loadIncludedEditorialFromApp();
    // Each test waits up to 30 s for the included articles to be prepared, and fails if they are
    // not.
    QVERIFY(waitUntil([&] { return articles_->pendingPreparations() == 0; }, 30));
}

void ArticleResizeTest::cleanup() {
    screen_ = nullptr;
    // The window goes first. Pending events and deferred deletions are then flushed, so nothing it
    // scheduled outlives the articles and library released after it.
    window_.reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The screen size returns to the default, so the next test does not inherit a resized one.
    useScreenSize(Window::defaultSize);
    clock_.reset();
    articles_.reset();
    lib_.reset();
}

MainEditorialView* ArticleResizeTest::build(QSize size) {
    screen_ = nullptr;
    window_.reset();
    // The screen size is set before the window exists, and the connection keeps it following every
    // later point-size change.
    useScreenSize(size);
    window_ = std::make_unique<Window>(size);
    connect(window_.get(), &Window::pointSizeChanging, this, [](QSize, QSize now) { useScreenSize(now); });
    window_->show();
    View* root = window_->rootView();
    screen_ = root->addSubview(
        std::make_unique<MainEditorialView>(root->bounds(), articles_.get(), lib_->sharedLibrary(), &lib_->images()));
    // The screen is laid out before the cards, so frames are in place before any test reads them.
    screen_->layoutIfNeeded();
    cards()->layoutIfNeeded();
    return screen_;
}

EditorialView* ArticleResizeTest::openArticle(int index) {
    EditorialSelectorView* list = screen_->editorialView();
    list->didSelectItem(*cards(), index);
    // The extra 0.3 s makes sure the open animation has finished before the open article is read.
    clock_->advance(EditorialSelectorView::openSeconds + 0.3);
    return list->openEditorialView();
}

void ArticleResizeTest::resizeTo(QSize size) {
    window_->resize(size);
    // Waits up to 5 s for the real window to reach the size, then moves the clock past the
    // relayout delay so the delayed layout runs.
    QVERIFY(waitUntil([&] { return window_->size() == size; }, 5.0));
    clock_->advance(Window::relayoutDelaySeconds + 0.01);
    // Point size must equal the pixel size, which means one point per pixel here.
    QCOMPARE(window_->pointSize(), size);
}

void ArticleResizeTest::theOpenArticleLaysOutAsAFreshStartAndKeepsItsPlace() {
    const int index = 1;
    const QSize small(414, 896), large(1200, 1000);
    // Reference frames, keyed by width, from an article opened fresh at each size.
    std::map<int, Frames> fresh;
    for (QSize size : {small, large}) {
        build(size);
        EditorialView* article = openArticle(index);
        QVERIFY(article);
        QVERIFY(article->blocks().size() >= 3);
        fresh[size.width()] = framesOf(article, "article");
    }

    build(small);
    QPointer<EditorialView> article = openArticle(index);
    QVERIFY(article);
    const std::vector<View*> blocks = article->blocks();
    // Reading the second block, a third of the way into it.
    const QRectF second = blocks[1]->frame();
    // A third of the way into the second block. readingPlace reports part 2, because part 0 is the
    // main image.
    article->scroll()->setContentOffset(QPointF(0, second.top() + second.height() / 3));
    clock_->advance(0.3);
    const auto place = readingPlace(article);
    QCOMPARE(place.first, 2);

    // 360x640 has no fresh reference, so only the other checks apply there. The loop ends back at
    // the starting size.
    for (QSize size : {large, QSize(360, 640), small}) {
        resizeTo(size);
        const QString at = QString("%1x%2").arg(size.width()).arg(size.height());
        // The same article, nothing built anew, still shown in full.
        QVERIFY(article && article == screen_->editorialView()->openEditorialView());
        QVERIFY(article->blocks() == blocks);
        QCOMPARE(article->frame(), QRectF(QPointF(0, 0), QSizeF(size)));
        for (View* block : blocks) QCOMPARE(block->alpha(), 1.0);
        if (fresh.count(size.width())) {
            const QString difference = firstFrameDifference(fresh[size.width()], framesOf(article, "article"));
            QVERIFY2(difference.isEmpty(), qPrintable(at + ": " + difference));
        }
        // The text is as wide as the page and as tall as it needs to be there.
        QCOMPARE(blocks[0]->width(), size.width() - 45.0);
        // The reader is where they were.
        const auto now = readingPlace(article);
        QVERIFY2(now.first == place.first && std::abs(now.second - place.second) < 1e-6,
                 qPrintable(QString("%1: part %2 at %3 instead of part %4 at %5")
                                .arg(at).arg(now.first).arg(now.second).arg(place.first).arg(place.second)));
        QCOMPARE(article->scroll()->contentSize().width(), double(size.width()));
    }

    // Closed after a resize: back onto the card where it lies now.
    resizeTo(large);
    // The card's top in the list's visible coordinates: its content position less the list's
    // scroll.
    const double cardTop = cards()->frameForItem(index).top() - cards()->contentOffset().y();
    QCOMPARE(article->cellYPos(), cardTop - EditorialView::margin());
    // The expected closed centre lies 500 below cellYPos, half the large window's 1000-point
    // height.
    const double closedY = 500 + article->cellYPos();
    article->removeUs();
    clock_->advance(EditorialView::closeSeconds);
    // The QPointer is still set, so the view survives its close animation.
    QVERIFY(article);
    QCOMPARE(article->presentedCenter().y(), closedY);
}

void ArticleResizeTest::theListKeepsItsTopCardAndTheToolbarItsPlace() {
    build(QSize(414, 896));
    const int count = cards()->numberOfItems();
    QVERIFY(count >= 4);
    // The third card's top half out of sight.
    const QRectF third = cards()->frameForItem(2);
    // Halfway into the third card.
    cards()->setContentOffset(QPointF(0, third.top() + third.height() / 2));
    clock_->advance(0.1);

    for (QSize size : {QSize(1200, 1000), QSize(360, 640)}) {
        resizeTo(size);
        const double side = size.width() - 45.0;
        // The first card is a square with 22.5-point margins. At 1200 wide its side is 1155.
        QCOMPARE(cards()->frameForItem(0), QRectF(22.5, 22.5, side, side));
        const QRectF card = cards()->frameForItem(2);
        // The half-hidden third card stays at the top unless the new content is too short, in
        // which case the offset is clamped to the maximum.
        QCOMPARE(cards()->contentOffset().y(), std::min(card.top() + card.height() / 2, cards()->maximumContentOffset().y()));
        // The cards in sight are laid out for the new width.
        for (int i : cards()->indexesForVisibleItems()) QCOMPARE(cards()->cellForItem(i)->frame(), cards()->frameForItem(i));
        const double h = EditorialToolbar::getHeight();
        QCOMPARE(screen_->toolbar()->frame(), QRectF(0, size.height() - h, size.width(), h));
        QCOMPARE(screen_->toolbar()->centerButton()->center().x(), size.width() / 2.0);
        QCOMPARE(screen_->toolbar()->settingsButton()->frame().right(), double(size.width()));
    }

    // An article open: the toolbar stays away below the new bottom and comes back there.
    EditorialView* article = openArticle(3);
    QVERIFY(article);
    resizeTo(QSize(800, 900));
    const double h = EditorialToolbar::getHeight();
    QCOMPARE(screen_->toolbar()->center().y(), 900 + h);
    article->removeUs();
    clock_->advance(EditorialView::closeSeconds + 0.3);
    QCOMPARE(screen_->toolbar()->frame(), QRectF(0, 900 - h, 800, h));
}

void ArticleResizeTest::grabArticle_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("1200x1000") << QSize(1200, 1000);
    QTest::newRow("360x640") << QSize(360, 640);
}

void ArticleResizeTest::grabArticle() {
    QFETCH(QSize, size);
    build(QSize(414, 896));
    EditorialView* article = openArticle(0);
    QVERIFY(article);
    article->scroll()->setContentOffset(QPointF(0, 300));
    clock_->advance(0.3);
    resizeTo(size);
    clock_->advance(0.3);
    // Grabs are saved before and after closing for inspection by eye. Only the success of each
    // save is checked.
    QVERIFY(window_->savePng(resizeGrabFolder() + QString("/article-%1x%2.png").arg(size.width()).arg(size.height()), 1.0));
    article->removeUs();
    clock_->advance(EditorialView::closeSeconds + 0.3);
    QVERIFY(window_->savePng(resizeGrabFolder() + QString("/articles-%1x%2.png").arg(size.width()).arg(size.height()), 1.0));
}

QTEST_MAIN(ArticleResizeTest)
#include "ArticleResizeTest.moc"
